// SPDX-License-Identifier: GPL-3.0-or-later
// A block device for tests: a loop device over a small image file, never a real disk.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Attaches a loop device to AImage and gives its name ("/dev/loopN"); empty when none can be
// attached (not root, no loop devices in this machine or container).
inline std::string AttachLoopDevice(const std::string& AImage) {
  const std::string command = "losetup --find --show '" + AImage + "' 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  std::string device = read ? line : "";
  while (!device.empty() && device.back() == '\n') device.pop_back();
  return device.starts_with("/dev/loop") ? device : std::string();
}

// Detaches it again: true when losetup did.
inline bool DetachLoopDevice(const std::string& ADevice) {
  return std::system(("losetup -d '" + ADevice + "'").c_str()) == 0;
}
