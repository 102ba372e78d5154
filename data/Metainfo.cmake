# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the AppStream metainfo OUT from the template IN. The screenshot (docs/screenshot.png, made
# by scripts/screenshot) needs a web address: with SCREENSHOT_URL set the metainfo names it,
# without it has no screenshot. Included by data/CMakeLists.txt; also runs as a script:
#   cmake -DIN=... -DOUT=... [-DSCREENSHOT_URL=https://...] -P Metainfo.cmake
if(SCREENSHOT_URL)
  set(SCREENSHOTS
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>The window with four files in its list and the iPod preset chosen</caption>\n"
      "      <image>${SCREENSHOT_URL}</image>\n"
      "    </screenshot>\n"
      "  </screenshots>\n")
  string(JOIN "" SCREENSHOTS ${SCREENSHOTS})
else()
  set(SCREENSHOTS "")
endif()
configure_file(${IN} ${OUT} @ONLY)
