/*
 * Loading objects swap a shared static meter pointer and restore it when destroyed, so nested ones
 * must end innermost first.
 */
#include "world/LevelMeter.h"

LevelMeter* LevelMeter::loading = nullptr;

LevelMeter::Loading::Loading(LevelMeter* meter) : previous(loading) {
    loading = meter;
}

LevelMeter::Loading::~Loading() {
    loading = previous;
}

void LevelMeter::chargeLoading(u64 bytes) {
    if (loading)
        loading->charge(bytes);
}

bool LevelMeter::loadingSpent() {
    return loading && loading->spent();
}
