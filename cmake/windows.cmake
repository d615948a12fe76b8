# Windows settings of the build (mingw-w64 cross build or native).

# The Windows C runtime declares M_PI and the other math constants only with
# _USE_MATH_DEFINES, and -std=c++17 (strict ANSI) hides them on mingw-w64 too.
# Defined for every target, so no source depends on which header came first.
add_compile_definitions(_USE_MATH_DEFINES)

# Cross-built tests run under Wine through a wrapper that keeps Wine's own
# processes off CTest's output pipe.
if(CMAKE_CROSSCOMPILING)
    set(CMAKE_CROSSCOMPILING_EMULATOR bash ${PROJECT_SOURCE_DIR}/scripts/wine-test-run)
endif()
