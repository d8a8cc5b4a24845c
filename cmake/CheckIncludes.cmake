# cmake -DFOLDER=<folder> -DALLOWED=<folders> -DKNOWN=<back-end folders> -DSOURCES=<files> -DSTAMP=<file>
#       -P CheckIncludes.cmake
# Fails when a file of FOLDER includes a header of a back-end folder that is neither FOLDER nor in ALLOWED.
cmake_minimum_required(VERSION 3.16)
# The lists come with "|" between their items.
foreach(list ALLOWED KNOWN SOURCES)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
set(violations "")
foreach(source ${SOURCES})
  if(NOT source MATCHES "\\.(cpp|h)$")
    continue()
  endif()
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*$" "\\1" included ${line})
    if(included IN_LIST KNOWN AND NOT included STREQUAL FOLDER AND NOT included IN_LIST ALLOWED)
      string(STRIP "${line}" line)
      string(APPEND violations "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(violations)
  list(JOIN ALLOWED " " allowed)
  message(FATAL_ERROR "${FOLDER}/ includes headers only of its own and of the folders named under FOLDERS in"
                      " ${FOLDER}/CMakeLists.txt (now: ${allowed}); name the folder there if the layering allows"
                      " it:${violations}")
endif()
file(TOUCH ${STAMP})
