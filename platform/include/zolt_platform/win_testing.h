// Test facilities of the Windows face: what tests observe instead of a
// person looking at the screen.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

struct ZoltMessageBoxRecord {
    HWND owner;
    std::string caption;
    std::string text;
    UINT type;
};

// Every message box shown since the last clear, oldest first.
const std::vector<ZoltMessageBoxRecord>& zoltRecordedMessageBoxes();
void zoltClearRecordedMessageBoxes();
