// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli --version": the program's version, copyright and licence, and the run-time
// versions of the FFmpeg libraries it loads.
#include <iostream>

#include "CliLibraries.h"
#include "Commands.h"
#include "FFEncode.h"
#include "ProgramVersion.h"

int PrintVersions() {
  std::cout << VersionText("vorandel-cli") << "\n" << std::flush;
  // The encoder component loads every library a command uses.
  TFFEncoder encoder;
  if (!LoadProgramLibraries(encoder)) return ExitFailure;
  for (int l = 0; l < LibraryCount; ++l) {
    const TLibrary library = static_cast<TLibrary>(l);
    if (const unsigned version = FFLoader().RuntimeVersion(library))
      std::cout << TFFLoader::LibraryName(library) << " " << (version >> 16) << "."
                << ((version >> 8) & 0xFF) << "." << (version & 0xFF) << "\n";
  }
  return ExitOK;
}
