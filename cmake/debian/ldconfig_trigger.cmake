# CPack's post-build step: CPack gives the library's package maintainer
# scripts that run ldconfig, and a package with a postrm stays in state "rc"
# after `dpkg -r`. Debian's way is a trigger of the loader's cache: the scripts
# are replaced by it in the package just made.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(file ${package} NAME)
  if(NOT file MATCHES "^${CPACK_TRACKER_LIBRARY_PACKAGE}_")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  file(COPY ${CPACK_TRACKER_TRIGGERS} DESTINATION ${tree}/DEBIAN
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
