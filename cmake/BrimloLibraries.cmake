# The back end is one shared library per folder, libbrimlo_<folder>.so beside the program.
#
# brimlo_folder_library(<folder>
#                       SOURCES <files...>      every file of the folder's sources, headers, forms and resources
#                       [FOLDERS <folders...>]  the back-end folders this one builds on (linked privately)
#                       [PUBLIC <libs...>]      libraries the folder's headers need
#                       [PRIVATE <libs...>]     libraries only its own files need
#                       [NOT_IN_LIBRARY <files...>])  files of the folder that other targets build
#
# The build enforces the boundaries:
# - a file of the folder that SOURCES does not name stops the configuration (a new file cannot be missed);
# - a file that includes a header of a back-end folder outside FOLDERS fails the build (see CheckIncludes.cmake);
# - each library links with --no-undefined, so a symbol taken from a folder outside FOLDERS fails the link;
# - the folders' links form no circle: CMake refuses one between shared libraries.

set(BRIMLO_BACKEND_FOLDERS app im chat webservices transfer local media web)
set_property(GLOBAL PROPERTY BRIMLO_BACKEND_LIBRARIES "")
set_property(GLOBAL PROPERTY BRIMLO_FRAMEWORK_LIBRARIES "")

function(brimlo_folder_library folder)
  cmake_parse_arguments(L "" "" "SOURCES;NOT_IN_LIBRARY;FOLDERS;PUBLIC;PRIVATE" ${ARGN})
  set(target brimlo_${folder})

  file(GLOB present CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       *.cpp *.h *.ui *.qrc)
  foreach(file ${present})
    if(NOT file IN_LIST L_SOURCES AND NOT file IN_LIST L_NOT_IN_LIBRARY)
      message(FATAL_ERROR "${folder}/${file} is not listed in ${folder}/CMakeLists.txt: add it to SOURCES")
    endif()
  endforeach()

  add_library(${target} SHARED ${L_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  foreach(dependency ${L_FOLDERS})
    target_link_libraries(${target} PRIVATE brimlo_${dependency})
  endforeach()
  # The sanitizers' runtimes come with the program, not with each library.
  if(BRIMLO_SANITIZE STREQUAL "" AND NOT BRIMLO_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")

  list(TRANSFORM L_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE absolute_sources)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp)
  # Lists travel to the script with "|" between their items.
  string(REPLACE ";" "|" allowed "${L_FOLDERS}")
  string(REPLACE ";" "|" known "${BRIMLO_BACKEND_FOLDERS}")
  string(REPLACE ";" "|" sources "${absolute_sources}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DFOLDER=${folder}" "-DALLOWED=${allowed}" "-DKNOWN=${known}"
            "-DSOURCES=${sources}" "-DSTAMP=${stamp}"
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${absolute_sources} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking the includes of ${folder}/"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)

  set_property(GLOBAL APPEND PROPERTY BRIMLO_BACKEND_LIBRARIES ${target})
  foreach(library ${L_PUBLIC} ${L_PRIVATE})
    if(NOT library MATCHES "^brimlo_")
      set_property(GLOBAL APPEND PROPERTY BRIMLO_FRAMEWORK_LIBRARIES ${library})
    endif()
  endforeach()
endfunction()
