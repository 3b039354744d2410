// A harness's own code (its checks of what a reader built, its clearing up)
// tells a fuzzer nothing worth steering by, and with every compare traced a
// check over a whole picture or table costs more than the reader did: Clang's
// fuzzing builds leave such code untraced, as they leave the log's.
#pragma once

#include "core/Compiler.h"

#define ZOLT_FUZZ_UNTRACED ZOLT_UNSTEERED
