# Where the programs go: <prefix>/lib/kalvento/ holds both programs and the help file together,
# so that the help file lies beside the window's program, and <prefix>/bin/ links to them.
set(KALVENTO_PROGRAM_DIR lib/kalvento)

function(kalvento_install_program target)
    install(TARGETS ${target} RUNTIME DESTINATION ${KALVENTO_PROGRAM_DIR})
    set(link ${CMAKE_CURRENT_BINARY_DIR}/links/${target})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/links)
    file(CREATE_LINK ../${KALVENTO_PROGRAM_DIR}/${target} ${link} SYMBOLIC)
    install(FILES ${link} DESTINATION bin)
endfunction()
