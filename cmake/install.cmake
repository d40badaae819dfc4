# What `cmake --install` puts in place, and the Debian package of it
# (`cpack -G DEB`): the programs, the API's shared library and header, its
# CMake package (find_package(FusionTracker), target FusionTracker::fusiontracker)
# and the Python module. Installed binaries find the library relative to
# themselves, so that an unpacked tree runs where it lies.
include(CMakePackageConfigHelpers)

set(TRACKER_PYTHON_INSTALL_DIR "lib/python3/dist-packages" CACHE STRING
    "Where the Python module is installed, relative to the prefix (Debian's python3 looks there)")
set(TRACKER_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/FusionTracker")

# $ORIGIN-relative search paths from a folder of the install tree to the library's.
function(library_rpath folder result)
  file(RELATIVE_PATH path "/root/${folder}" "/root/${CMAKE_INSTALL_LIBDIR}")
  string(REGEX REPLACE "/$" "" path "${path}")
  set(${result} "$ORIGIN/${path}" PARENT_SCOPE)
endfunction()

set(programs tracker component-tracker track-video peer-tracker make-sequence score-sequence
             visualise-sequence)
library_rpath(${CMAKE_INSTALL_BINDIR} programRpath)
set_target_properties(${programs} PROPERTIES INSTALL_RPATH "${programRpath}")
install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(TARGETS fusiontracker EXPORT FusionTrackerTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/fusiontracker
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT FusionTrackerTargets NAMESPACE FusionTracker::
        DESTINATION ${TRACKER_CMAKE_INSTALL_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/FusionTrackerConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/FusionTrackerConfig.cmake
                              INSTALL_DESTINATION ${TRACKER_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/FusionTrackerConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/FusionTrackerConfig.cmake
              ${CMAKE_BINARY_DIR}/FusionTrackerConfigVersion.cmake
        DESTINATION ${TRACKER_CMAKE_INSTALL_DIR})

if(TRACKER_BUILD_PYTHON)
  library_rpath(${TRACKER_PYTHON_INSTALL_DIR} moduleRpath)
  set_target_properties(fusiontracker_python PROPERTIES INSTALL_RPATH "${moduleRpath}")
  install(TARGETS fusiontracker_python LIBRARY DESTINATION ${TRACKER_PYTHON_INSTALL_DIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fusion-tracker)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Single-object visual tracker fusing KCF, ASMS, a flock of trackers and a keypoint detector")
set(CPACK_PACKAGE_CONTACT "fusion-tracker maintainers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The OpenCV libraries (and the C++ runtime) from what the binaries link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The module is built for one minor version of Python.
if(TRACKER_BUILD_PYTHON)
  math(EXPR nextMinor "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), \
python3 (<< ${Python_VERSION_MAJOR}.${nextMinor}), python3-numpy")
endif()
include(CPack)
