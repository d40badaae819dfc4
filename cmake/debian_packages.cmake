# The Debian packages of the install's components, made in the build folder by
# `cpack -G DEB`:
#   libfusiontrackerN      the library (N: the major version, its SONAME's)
#   libfusiontracker-dev   headers, CMake package and pkg-config file
#   python3-fusiontracker  the Python module and its stubs
#   fusiontracker-tools    the programs and their manual pages
# Each carries its copyright and changelog; the library activates the
# loader's cache by a trigger instead of maintainer scripts, so that no
# package keeps a state after `dpkg -r`.
set(TRACKER_LIBRARY_PACKAGE libfusiontracker${PROJECT_VERSION_MAJOR})
set(TRACKER_PACKAGE_MAINTAINER "fusion-tracker maintainers <maintainers@fusion-tracker.invalid>"
    CACHE STRING "Maintainer of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library development tools)
if(TRACKER_BUILD_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_PACKAGE_NAME fusiontracker)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TRACKER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE fusiontracker)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Installed with the prefix /usr, as the packages are, so that the install
# code drops the search paths that the loader does not need there.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Dependencies on the OpenCV libraries and the C++ runtime from what the
# binaries link; the library itself is a dependency between the components,
# found for dpkg-shlibdeps in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/ldconfig_trigger.cmake)
set(CPACK_TRACKER_LIBRARY_PACKAGE ${TRACKER_LIBRARY_PACKAGE})
set(CPACK_TRACKER_TRIGGERS ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)

# The first line of each is the synopsis.
set(description "fusion-tracker fuses a kernelized correlation filter, a scale-adaptive
colour mean-shift tracker, a flock of optical-flow trackers and a keypoint
detector through an online hidden Markov model: given an object's region on
the first frame of a sequence, it reports the object's region on every frame.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${TRACKER_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The library loads OpenCV's image codecs for frames other than plain JPEG
# files (src/base/image_codecs.cpp), which dpkg-shlibdeps cannot see: their
# package, named after their SONAME as Debian names library packages
# (libopencv_imgcodecs.so.406: libopencv-imgcodecs406).
string(REGEX REPLACE "^lib(.*)\\.so\\.(.*)$" "lib\\1\\2" imageCodecsPackage "${TRACKER_IMAGE_CODECS_SONAME}")
string(REPLACE "_" "-" imageCodecsPackage "${imageCodecsPackage}")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${imageCodecsPackage} (>= ${OpenCV_VERSION})")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "single-object visual tracker (library)
${description}
This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libfusiontracker-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The header speaks cv::Mat and the CMake package finds OpenCV.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS libopencv-dev)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "single-object visual tracker (development files)
${description}
This package holds the C++ headers, the CMake package
(find_package(fusiontracker)) and the pkg-config file (fusiontracker).")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-fusiontracker)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
if(TRACKER_BUILD_PYTHON)
  # The module is built for one minor version of Python.
  math(EXPR nextMinor "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), \
python3 (<< ${Python_VERSION_MAJOR}.${nextMinor}), python3-numpy")
endif()
# Frames come from OpenCV's binding.
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-opencv)
set(CPACK_COMPONENT_PYTHON_DEPENDS library)
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "single-object visual tracker (Python 3 module)
${description}
This package holds the Python module fusiontracker, which tracks on NumPy
frames as OpenCV's binding reads them, and its type stubs.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME fusiontracker-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION science)
set(CPACK_COMPONENT_TOOLS_DEPENDS library)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "single-object visual tracker (programs)
${description}
This package holds the programs: fusiontracker (under a benchmark's file
exchange or its TraX protocol), fusiontracker-track-video, the components and
OpenCV's trackers alone, and synthetic sequences with their scores.")

# Every package's copyright and changelog.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
          ${CMAKE_BINARY_DIR}/debian/changelog
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
  VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
          COMPONENT ${component})
endforeach()

include(CPack)
