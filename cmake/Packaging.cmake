# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (cpack -G DEB): what `cmake --install` lays out, below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorandel)
set(CPACK_PACKAGE_VENDOR Ombrix)
set(CPACK_PACKAGE_CONTACT "Ombrix <support@ombrix.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch audio and video converter with output presets")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorandel converts many audio and video files at once. Add files to a\n"
    "list, see each file's frame size, frame rate and duration, choose one of\n"
    "30 output presets (video formats, audio formats and devices such as iPod,\n"
    "iPhone, Android phones and PSP), adjust its codecs, sizes and rates, and\n"
    "convert every checked file into an output folder. vorandel-cli probes,\n"
    "lists the presets and converts from a terminal.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Link-time libraries (Qt, the C++ runtime) come from dpkg-shlibdeps. The FFmpeg libraries are
# loaded at run time, so no program names them: their packages are listed here, named by the
# major versions of the headers the programs were built with (libavcodec59 for FFmpeg 5.1), from
# release 5.1 on, whose entries the loader binds (7 is the epoch of Debian's FFmpeg packages).
# The list is also written into runtime-depends for the Debian source package (debian/rules).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(runtime_packages)
foreach(library avcodec avformat avfilter avutil swscale swresample avdevice)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_lib${library}_VERSION}")
  if(NOT major)
    message(FATAL_ERROR "No version of lib${library} from pkg-config")
  endif()
  list(APPEND runtime_packages "lib${library}${major} (>= 7:5.1)")
endforeach()
# The window needs Qt's platform plugins (X11, Wayland), which no program links either.
if(VORANDEL_APP)
  list(APPEND runtime_packages qt6-qpa-plugins)
endif()
list(JOIN runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
file(WRITE ${CMAKE_BINARY_DIR}/runtime-depends "${CPACK_DEBIAN_PACKAGE_DEPENDS}\n")
# The help and the web site are opened through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)

include(CPack)
