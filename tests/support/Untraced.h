// A harness's own code (its checks of what a reader built, its clearing up)
// tells a fuzzer nothing worth steering by, and with every compare traced a
// check over a whole picture or table costs more than the reader did: Clang's
// fuzzing builds leave such code untraced. Elsewhere the mark is empty.
#pragma once

#if defined(__clang__)
#define ZOLT_FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define ZOLT_FUZZ_UNTRACED
#endif
