// What the engine asks of its compilers beyond the language, with a fallback
// for those that lack it.
#pragma once

#include <cstdio> // the C library's own format flavour, where it names one

// Lets the compiler check a printf-style call's arguments against its format
// (the 1-based indices of the format parameter and of the first variadic
// argument). Where the C library picks the format flavour
// (MinGW: Microsoft's or the C99 one) the check follows it; compilers without
// the attribute get nothing.
#if defined(__MINGW_PRINTF_FORMAT)
#define ZOLT_PRINTF_FORMAT(formatIndex, firstArgument)                                                       \
    __attribute__((format(__MINGW_PRINTF_FORMAT, formatIndex, firstArgument)))
#elif defined(__GNUC__) || defined(__clang__)
#define ZOLT_PRINTF_FORMAT(formatIndex, firstArgument)                                                       \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define ZOLT_PRINTF_FORMAT(formatIndex, firstArgument)
#endif
