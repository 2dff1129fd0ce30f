# KALVENTO_SANITIZE=ON builds everything with AddressSanitizer and UndefinedBehaviorSanitizer.
option(KALVENTO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# The fuzz targets run with them too, whatever KALVENTO_SANITIZE says.
if(KALVENTO_SANITIZE OR KALVENTO_BUILD_FUZZERS)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
