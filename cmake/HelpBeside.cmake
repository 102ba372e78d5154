# SPDX-License-Identifier: GPL-3.0-or-later
# The help in the build tree. A program that is not installed finds its help in the folder
# "help" next to itself (HelpFileLocation), so every program or test program that opens it
# gets a copy there, kept up to date with data/help.
file(GLOB VORANDEL_HELP_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/help/*)

function(vorandel_help_beside TARGET)
  get_target_property(folder ${TARGET} BINARY_DIR)
  set(copies)
  foreach(file ${VORANDEL_HELP_FILES})
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${folder}/help/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/help
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${folder}/help/${name}
      DEPENDS ${file} VERBATIM)
    list(APPEND copies ${folder}/help/${name})
  endforeach()
  add_custom_target(${TARGET}_help DEPENDS ${copies})
  add_dependencies(${TARGET} ${TARGET}_help)
endfunction()
