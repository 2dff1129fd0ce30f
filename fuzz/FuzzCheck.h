#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property ends the run with a message; libFuzzer keeps the input that broke it.
#define KALVENTO_FUZZ_CHECK(condition)                                                             \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
