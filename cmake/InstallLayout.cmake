# Where the programs go: <prefix>/lib/kalvento/ holds both programs and the help file together,
# so that the help file lies beside the window's program, and <prefix>/bin/ links to them. Every
# file belongs to one of the two packages: cli (kalvento-cli, which needs no window toolkit) or
# window (kalvento).
set(KALVENTO_PROGRAM_DIR lib/kalvento)

# gzip compresses the manual pages and the changelog, as Debian installs them.
find_program(KALVENTO_GZIP gzip REQUIRED)

function(kalvento_install_program target component)
    install(TARGETS ${target} RUNTIME DESTINATION ${KALVENTO_PROGRAM_DIR} COMPONENT ${component})
    set(link ${CMAKE_CURRENT_BINARY_DIR}/links/${target})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/links)
    file(CREATE_LINK ../${KALVENTO_PROGRAM_DIR}/${target} ${link} SYMBOLIC)
    install(FILES ${link} DESTINATION bin COMPONENT ${component})
    # A stripped program still carries the compiler's notes; Debian's own strip removes them too.
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KALVENTO_PROGRAM_DIR}/${target}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()" COMPONENT ${component})
endfunction()
