# KALVENTO_SANITIZE=ON builds everything with AddressSanitizer and UndefinedBehaviorSanitizer.
option(KALVENTO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(KALVENTO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
