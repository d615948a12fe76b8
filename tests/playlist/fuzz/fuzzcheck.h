#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the fuzz run (or the corpus replay) with a readable reason when a
// property of the parsed result does not hold.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
