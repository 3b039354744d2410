#include "windows.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <gtest/gtest.h>

namespace {

struct BoxCase {
    UINT type;
    int answer;
};

TEST(MessageBox, HeadlessRecordsAndAnswersWithFirstButton) {
    const BoxCase cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNOCANCEL, IDYES},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE, IDABORT},
    };
    zoltClearRecordedMessageBoxes();
    for (const BoxCase& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "Body text", "The caption", c.type), c.answer) << c.type;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MessageBox] The caption: Body text\n");
    }
    const auto& boxes = zoltRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), std::size(cases));
    EXPECT_EQ(boxes[3].caption, "The caption");
    EXPECT_EQ(boxes[3].text, "Body text");
    EXPECT_EQ(boxes[3].type, (UINT)MB_YESNO);
    zoltClearRecordedMessageBoxes();
    EXPECT_TRUE(zoltRecordedMessageBoxes().empty());
}

TEST(MessageBox, MissingCaptionAndTextAreSafe) {
    zoltClearRecordedMessageBoxes();
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MessageBox] Error: \n");
    ASSERT_EQ(zoltRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(zoltRecordedMessageBoxes()[0].caption, "Error");
}

TEST(MessageBox, ForegroundWindowFollowsTheBridge) {
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    HWND fake = reinterpret_cast<HWND>(uintptr_t{0x1234});
    zoltSetForegroundHwnd(fake);
    EXPECT_EQ(GetForegroundWindow(), fake);
    zoltSetForegroundHwnd(nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

} // namespace
