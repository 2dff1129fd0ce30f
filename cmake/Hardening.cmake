# The hardening that Debian's own packages are built with: position-independent programs, a stack
# protector and stack-clash checks, checked string and memory calls, and a relocation table that
# is read-only once the program has started.
option(KALVENTO_HARDENING "Build with the hardening flags of Debian's packages" ON)

if(KALVENTO_HARDENING)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
    add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat
                        -Werror=format-security)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
        add_compile_options(-fcf-protection)
    endif()
    # The checked calls need the optimiser, and the sanitizers check the same calls themselves.
    if(NOT KALVENTO_SANITIZE AND NOT KALVENTO_BUILD_FUZZERS)
        add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                            $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    endif()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
