# What `cmake --install` puts in place, in four components that become the
# four Debian packages (debian_packages.cmake):
#   library      libfusiontracker.so.N in the multiarch folder
#   development  the headers, the .so link, the CMake package
#                (find_package(fusiontracker), target fusiontracker::fusiontracker)
#                and the pkg-config file fusiontracker.pc
#   python       the module fusiontracker and its stubs
#   tools        the programs, named fusiontracker-NAME (the tracker itself
#                fusiontracker), and their manual pages (manual_pages.cmake)
# Installed programs and the module find the library relative to themselves
# when it lies outside the loader's own folders, so that a tree installed
# under any prefix runs where it lies; in those folders (the prefix /usr, as
# in the packages) they carry no search path.
include(CMakePackageConfigHelpers)

set(TRACKER_PYTHON_INSTALL_DIR "lib/python3/dist-packages" CACHE STRING
    "Where the Python module is installed, relative to the prefix (Debian's python3 looks there)")
set(TRACKER_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/fusiontracker")
set(TRACKER_PKGCONFIG_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# $ORIGIN-relative search paths from a folder of the install tree to the library's.
function(library_rpath folder result)
  file(RELATIVE_PATH path "/root/${folder}" "/root/${CMAKE_INSTALL_LIBDIR}")
  string(REGEX REPLACE "/$" "" path "${path}")
  set(${result} "$ORIGIN/${path}" PARENT_SCOPE)
endfunction()

# The folders the loader searches by itself.
set(systemLibraryDirs ${CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES} ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})

# Installs `target` into `folder` of `component`, with the search path to the
# library unless the library lands where the loader looks anyway, and under
# `name` when given.
function(install_binary target folder component)
  cmake_parse_arguments(I "" "NAME" "" ${ARGN})
  library_rpath(${folder} rpath)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
  install(TARGETS ${target} RUNTIME DESTINATION ${folder} COMPONENT ${component}
                            LIBRARY DESTINATION ${folder} COMPONENT ${component})
  set(built "${folder}/$<TARGET_FILE_NAME:${target}>")
  if(I_NAME)
    set(installed "${folder}/${I_NAME}")
  else()
    set(installed "${built}")
  endif()
  install(CODE "
    set(systemLibraryDirs \"${systemLibraryDirs}\")
    set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${built}\")
    list(FIND systemLibraryDirs \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\" system)
    if(system GREATER -1)
      file(RPATH_REMOVE FILE \"\${file}\")
    endif()
    if(NOT \"${built}\" STREQUAL \"${installed}\")
      file(RENAME \"\${file}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installed}\")
      list(TRANSFORM CMAKE_INSTALL_MANIFEST_FILES REPLACE \"/${built}$\" \"/${installed}\")
    endif()" COMPONENT ${component})
endfunction()

# The programs: the build tree's name and the installed one.
set(TRACKER_PROGRAMS
  tracker fusiontracker
  track-video fusiontracker-track-video
  component-tracker fusiontracker-component-tracker
  peer-tracker fusiontracker-peer-tracker
  make-sequence fusiontracker-make-sequence
  score-sequence fusiontracker-score-sequence
  visualise-sequence fusiontracker-visualise-sequence
)
set(programs ${TRACKER_PROGRAMS})
while(programs)
  list(POP_FRONT programs target name)
  install_binary(${target} ${CMAKE_INSTALL_BINDIR} tools NAME ${name})
endwhile()

install(TARGETS fusiontracker EXPORT fusiontracker-targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
                NAMELINK_COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/fusiontracker
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT fusiontracker-targets NAMESPACE fusiontracker::
        DESTINATION ${TRACKER_CMAKE_INSTALL_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/fusiontracker-config.cmake.in
                              ${CMAKE_BINARY_DIR}/fusiontracker-config.cmake
                              INSTALL_DESTINATION ${TRACKER_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/fusiontracker-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/fusiontracker-config.cmake
              ${CMAKE_BINARY_DIR}/fusiontracker-config-version.cmake
        DESTINATION ${TRACKER_CMAKE_INSTALL_DIR} COMPONENT development)

# The pkg-config file names the prefix it is installed under, which only the
# install knows: the template is filled with all else now and with the prefix then.
set(prefix "@prefix@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/fusiontracker.pc.in
               ${CMAKE_BINARY_DIR}/pkgconfig/fusiontracker.pc.in @ONLY)
unset(prefix)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_BINARY_DIR}/pkgconfig/fusiontracker.pc.in\"
                 \"${CMAKE_BINARY_DIR}/pkgconfig/fusiontracker.pc\" @ONLY)" COMPONENT development)
install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/fusiontracker.pc
        DESTINATION ${TRACKER_PKGCONFIG_INSTALL_DIR} COMPONENT development)

if(TRACKER_BUILD_PYTHON)
  install_binary(fusiontracker_python ${TRACKER_PYTHON_INSTALL_DIR} python)
  # Type stubs lie beside the module, where editors look for them, and as the
  # stub-only package that mypy looks for among installed modules.
  install(FILES $<TARGET_FILE_DIR:fusiontracker_python>/fusiontracker.pyi
          DESTINATION ${TRACKER_PYTHON_INSTALL_DIR} COMPONENT python)
  install(FILES $<TARGET_FILE_DIR:fusiontracker_python>/fusiontracker.pyi
          DESTINATION ${TRACKER_PYTHON_INSTALL_DIR}/fusiontracker-stubs RENAME __init__.pyi
          COMPONENT python)
endif()
