// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the main window, with a few sample files in its list and the iPod preset chosen, into
// a PNG: the picture of the window in the README.
//   vorandel_screenshot OUTPUT.png
// The settings are kept in a temporary folder, so the user's own stay untouched.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "QtMainThread.h"
#include "SampleWindow.h"
#include "Unit1.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: vorandel_screenshot OUTPUT.png\n";
    return 2;
  }
  const std::filesystem::path output = std::filesystem::absolute(argv[1]);
  const TSampleWindow samples("Vorandel samples", {
                                                      {fxRealMediaRv10Ac3, "Holiday 2009.rm"},
                                                      {fxMp4H264Aac640x360, "Birthday party.mp4"},
                                                      {fxAviMpeg4Mp3, "Concert.avi"},
                                                      {fxMp3, "Interview.mp3"},
                                                  });
  QApplication application(argc, argv);
  TQtMainThreadWaker waker;
  TForm1 form;
  if (!form.LibrariesLoaded()) return EXIT_FAILURE;
  samples.Show(form);
  return SaveWidgetPicture(form, output) ? EXIT_SUCCESS : EXIT_FAILURE;
}
