# Run by CPack once the packages are made (CPACK_POST_BUILD_SCRIPTS): kalvento-cli is a tool that
# the packages of every architecture may call, as dos2unix and nkf are, so it says
# "Multi-Arch: foreign", a field that CMake's DEB generator does not write.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "/kalvento-cli_[^/]*\\.deb$")
        continue()
    endif()
    set(tree ${CPACK_TEMPORARY_DIRECTORY}/multi-arch)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(READ ${tree}/DEBIAN/control control)
    if(NOT control MATCHES "\nMulti-Arch:")
        string(REPLACE "\nSection:" "\nMulti-Arch: foreign\nSection:" control "${control}")
        file(WRITE ${tree}/DEBIAN/control "${control}")
        execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b ${tree} ${package}
                        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(REMOVE_RECURSE ${tree})
endforeach()
