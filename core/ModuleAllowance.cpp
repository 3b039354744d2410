/*
 * Keeps one running sum of charged bytes, raised only within the limit.
 */
#include "core/ModuleAllowance.h"

ModuleAllowance& ModuleAllowance::instance() {
    static ModuleAllowance allowance;
    return allowance;
}

bool ModuleAllowance::charge(u64 bytes) {
    // Comparing with left() before adding keeps a huge request from wrapping the sum.
    if (bytes > left()) {
        ++refused;
        return false;
    }
    charged += bytes;
    if (charged > peak)
        peak = charged;
    return true;
}

void ModuleAllowance::release(u64 bytes) {
    charged = bytes < charged ? charged - bytes : 0;
}
