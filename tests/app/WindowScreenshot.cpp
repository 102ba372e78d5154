// Renders the main window, with a few sample files in its list and the iPod preset chosen, into
// a PNG: the picture of the window in the README.
//   vorandel_screenshot OUTPUT.png
// The settings are kept in a temporary folder, so the user's own stay untouched.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QTableWidget>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "../platform/TempConfigFolder.h"
#include "Fixtures.h"
#include "QtMainThread.h"
#include "Unit1.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* ShownPreset = "iPod (*.mp4)";

// Copies of generated media under the names a user's files might have.
std::vector<TPathFileName> SampleFiles(const fs::path& AFolder) {
  const std::pair<TFixture, const char*> samples[] = {
      {fxRealMediaRv10Ac3, "Holiday 2009.rm"},
      {fxMp4H264Aac640x360, "Birthday party.mp4"},
      {fxAviMpeg4Mp3, "Concert.avi"},
      {fxMp3, "Interview.mp3"},
  };
  std::vector<TPathFileName> files;
  for (const auto& [fixture, name] : samples) {
    fs::copy_file(FixturePath(fixture), AFolder / name, fs::copy_options::overwrite_existing);
    files.push_back(AFolder / name);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: vorandel_screenshot OUTPUT.png\n";
    return 2;
  }
  const std::string output = fs::absolute(argv[1]).string();
  TTempConfigFolder config;
  const fs::path samples = fs::temp_directory_path() / "Vorandel samples";
  std::error_code ignored;
  fs::remove_all(samples, ignored);
  fs::create_directories(samples / "Converted");

  int result = EXIT_FAILURE;
  {
    QApplication application(argc, argv);
    TQtMainThreadWaker waker;
    TForm1 form;
    if (form.LibrariesLoaded()) {
      form.show();
      QApplication::processEvents();
      const int preset = form.ComboOutputFormat->findText(ShownPreset);
      form.ComboOutputFormat->setCurrentIndex(preset);
      emit form.ComboOutputFormat->activated(preset);
      form.EditOutputFolder->setText(QString::fromStdString((samples / "Converted").string()));
      form.AddStartupFiles(SampleFiles(samples));
      form.ListView1->clearSelection();
      QApplication::processEvents();
      if (form.grab().save(QString::fromStdString(output), "PNG")) {
        std::cout << "Wrote " << output << "\n";
        result = EXIT_SUCCESS;
      } else {
        std::cerr << "Cannot write " << output << "\n";
      }
    }
  }
  fs::remove_all(samples, ignored);
  return result;
}
