/*
 * Calls MessageBoxA with no display and checks its three effects: the button it answers with, the
 * line it echoes to stderr, and the entry it adds to a record that tests read back. The record and
 * the count of boxes are shared by the whole process, so tests that check them from zero clear
 * them first. The echo has its own bound for the process, and the test of that bound clears
 * nothing: it needs a process in which no box has been shown yet.
 */
#include "windows.h"
#include "zolt_platform/sdl_bridge.h"
#include "zolt_platform/win_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Pairs a box type with the identifier of its first button, the expected answer.
struct BoxCase {
    UINT type;
    int answer;
};

TEST(MessageBox, HeadlessRecordsAndAnswersWithFirstButton) {
    // The icon flag in the second row must not affect which button is chosen.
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
        // Each call gets its own capture, ended before the next begins, because gtest does not
        // allow two stderr captures at once.
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "Body text", "The caption", c.type), c.answer) << c.type;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MessageBox] The caption: Body text\n");
    }
    const auto& boxes = zoltRecordedMessageBoxes();
    // Stops the test before the fixed index 3, the MB_YESNO row, could run past the end.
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
    // A null caption becomes "Error" and a null text becomes empty, which leaves the space after
    // the colon.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MessageBox] Error: \n");
    ASSERT_EQ(zoltRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(zoltRecordedMessageBoxes()[0].caption, "Error");
}

// However many boxes come and however long their texts, the record holds
// the first ones within its bounds and counts the rest.
TEST(MessageBox, RecordKeepsTheFirstBoxesWithinItsBoundsAndCountsAll) {
    // Captions count towards the byte bound along with texts. Were it 300, texts of 100 with the
    // caption "c" would take 101 each: two fit, and a third would make 303. Texts of 99 take 100
    // each, so three fit exactly.
    const size_t BYTES = ZOLT_MESSAGE_BOX_RECORD_BYTES_MOST;
    const struct {
        const char* name;
        size_t boxes;
        size_t textBytes; // of each box; the caption is "c"
        size_t recorded;
    } rows[] = {
        {"a few short boxes", 5, 10, 5},
        {"more boxes than the record holds", ZOLT_MESSAGE_BOX_RECORDS_MOST + 44, 10,
         ZOLT_MESSAGE_BOX_RECORDS_MOST},
        {"texts that fill the bytes at the third", 6, BYTES / 3, 2},
        {"texts that fit the bytes", 3, BYTES / 3 - 1, 3},
        {"a first text longer than the record", 2, 2 * BYTES, 0},
    };
    for (const auto& row : rows) {
        // Resets the count as well as the record, so each row starts from zero.
        zoltClearRecordedMessageBoxes();
        testing::internal::CaptureStderr();
        for (size_t i = 0; i < row.boxes; ++i) {
            // The number in front tells the boxes apart, and the cut keeps each text at exactly
            // textBytes: with 10 bytes, box 12 is "12xxxxxxxx".
            const std::string text = std::to_string(i) + std::string(row.textBytes, 'x');
            MessageBoxA(nullptr, text.substr(0, row.textBytes).c_str(), "c", MB_OK);
        }
        // Ends the capture and drops the text; how much is echoed here depends on the boxes shown
        // before.
        testing::internal::GetCapturedStderr();
        const auto& boxes = zoltRecordedMessageBoxes();
        // The count includes the boxes that the record turned away.
        EXPECT_EQ(zoltMessageBoxCount(), row.boxes) << row.name;
        ASSERT_EQ(boxes.size(), row.recorded) << row.name;
        size_t bytes = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].text,
                      (std::to_string(i) + std::string(row.textBytes, 'x')).substr(0, row.textBytes))
                << row.name << ": the oldest are kept, in order";
            bytes += boxes[i].caption.size() + boxes[i].text.size();
        }
        EXPECT_LE(bytes, BYTES) << row.name;
    }
    zoltClearRecordedMessageBoxes();
    EXPECT_EQ(zoltMessageBoxCount(), 0u);
    EXPECT_TRUE(zoltRecordedMessageBoxes().empty());
    // The last row ended with an oversized text refused, so this shows that a refusal does not
    // outlast a clear.
    MessageBoxA(nullptr, "after", "c", MB_OK);
    ASSERT_EQ(zoltRecordedMessageBoxes().size(), 1u) << "a clear opens the record again";
    EXPECT_EQ(zoltRecordedMessageBoxes()[0].text, "after");
}

size_t countLines(const std::string& text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// The echo writes a line a box, each of bounded length, for the first boxes
// of the process, then one line that says it stops.
TEST(MessageBox, EchoStopsAfterItsBoundWithOneLineSayingSo) {
    const size_t MOST = ZOLT_MESSAGE_BOX_ECHOES_MOST;
    testing::internal::CaptureStderr();
    // Long enough to be cut in the echo, yet it must fit the record's byte bound for the check on
    // back() to hold.
    const std::string longText(3 * ZOLT_MESSAGE_BOX_ECHO_CHARS_MOST, 'y');
    MessageBoxA(nullptr, longText.c_str(), "Long", MB_OK);
    const std::string longLine = testing::internal::GetCapturedStderr();
    // The four letters of "Long" and the text that is kept come to
    // ZOLT_MESSAGE_BOX_ECHO_CHARS_MOST together; the prefix and the cut mark come on top.
    EXPECT_EQ(longLine,
              "[MessageBox] Long: " + longText.substr(0, ZOLT_MESSAGE_BOX_ECHO_CHARS_MOST - 4) + " [cut]\n");
    ASSERT_EQ(zoltRecordedMessageBoxes().back().text, longText) << "the record keeps the whole text";

    testing::internal::CaptureStderr();
    // Starts at 1 because the long box has used the first echo, so this loop spends exactly the
    // rest.
    for (size_t i = 1; i < MOST; ++i)
        MessageBoxA(nullptr, "text", "caption", MB_OK);
    const std::string echoed = testing::internal::GetCapturedStderr();
    std::string lines;
    for (size_t i = 1; i < MOST; ++i)
        lines += "[MessageBox] caption: text\n";
    EXPECT_EQ(echoed, lines);
    EXPECT_EQ(countLines(echoed), MOST - 1);

    testing::internal::CaptureStderr();
    // This is box MOST + 1: its own text is not echoed, and the closing notice takes its place.
    // Later boxes write nothing at all.
    MessageBoxA(nullptr, "text", "caption", MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[MessageBox] more than " + std::to_string(MOST) + " boxes, the rest not echoed\n");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1000; ++i)
        MessageBoxA(nullptr, longText.c_str(), "caption", MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // One long box and MOST - 1 short ones, the one that drew the notice, and the 1000 silent
    // ones.
    EXPECT_EQ(zoltMessageBoxCount(), MOST + 1 + 1000) << "each box is still counted";
}

TEST(MessageBox, ForegroundWindowFollowsTheBridge) {
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    // The handle is only compared, so a made-up address will do.
    HWND fake = reinterpret_cast<HWND>(uintptr_t{0x1234});
    zoltSetForegroundHwnd(fake);
    EXPECT_EQ(GetForegroundWindow(), fake);
    // The foreground window is process-wide, so it is set back to null for the tests that follow.
    zoltSetForegroundHwnd(nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

} // namespace
