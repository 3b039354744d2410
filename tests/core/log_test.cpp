/*
 * Checks the log byte for byte: a test writes through a Log or through the global logLine family,
 * then reads the file back and compares it with the header line plus the expected text. The global
 * functions reach a log through the pointer globalLog, so tests with a local Log set that pointer
 * by hand and clear it before the object goes away, while a CapturedLog keeps globalLog usable for
 * as long as it lives. Later tests lower the log's limits, hang a gate on it, or record and replay
 * its lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "CoreTestSupport.h"
#include "TestSupport.h"
#include "core/Log.h"

namespace {

// The text before the dashes has 23 characters, so the header is 60 characters and CR LF, 62 bytes
// in all. These bytes also count toward the log's allowance.
const std::string FIRST_LINE = "--** Started logging **" + std::string(37, '-') + "\r\n";

TEST(Log, FirstLineHasExactlyThirtySevenDashesAndCrLf) {
    testsupport::TempDir dir;
    Log log(dir.file("zolt_log.txt").c_str());
    EXPECT_TRUE(log.enabled);
    ASSERT_NE(log.file, nullptr);
    EXPECT_STREQ(log.fileName, dir.file("zolt_log.txt").c_str());
    EXPECT_EQ(testsupport::readFile(dir.file("zolt_log.txt")), FIRST_LINE);
}

TEST(Log, NullNameStandsForLogTxtInCurrentDirectory) {
    testsupport::TempDir dir;
    coretest::ScopedCwd cwd(dir.path());
    Log log(nullptr);
    EXPECT_TRUE(log.enabled);
    EXPECT_STREQ(log.fileName, "log.txt");
    EXPECT_EQ(testsupport::readFile(dir.file("log.txt")), FIRST_LINE);
}

TEST(Log, ReopeningTruncates) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("l.txt"), "old contents that must go\r\n");
    Log log(dir.file("l.txt").c_str());
    EXPECT_EQ(testsupport::readFile(dir.file("l.txt")), FIRST_LINE);
}

TEST(Log, UnopenableFileDisablesEveryWrite) {
    testsupport::TempDir dir;
    // The directory is never created, so the file can't be opened. The calls below must then
    // return without using the null file, both on the object and through the global functions.
    Log log(dir.file("missing/zolt_log.txt").c_str());
    EXPECT_FALSE(log.enabled);
    EXPECT_EQ(log.file, nullptr);
    EXPECT_EQ(log.fileName, nullptr);
    log.writeLine("ignored %d", 1);
    log.write("ignored");
    globalLog = &log;
    logLine("also ignored");
    // The log lives on this test's stack, so the global pointer has to be cleared before the
    // object is destroyed, or a later logLine would use a dead one.
    globalLog = nullptr;
}

TEST(Log, WriteAndWriteLineFormatAndEndInCrLf) {
    testsupport::TempDir dir;
    Log log(dir.file("l.txt").c_str());
    log.write("a=%d ", 5);
    log.writeLine("b=%s", "x");
    log.writeLine("two\nlines");
    EXPECT_EQ(testsupport::readFile(dir.file("l.txt")), FIRST_LINE + "a=5 b=x\r\ntwo\r\nlines\r\n");
}

TEST(Log, LogLineBeforeTheLogExistsDoesNothing) {
    testsupport::TempDir dir;
    Log log(dir.file("zolt_log.txt").c_str());
    globalLog = nullptr;
    logLine("nowhere %s", "to go");
    logNoNewline("nor %d", 2);
    // Nothing dropped earlier comes out once the log exists.
    globalLog = &log;
    logLine("first");
    globalLog = nullptr;
    EXPECT_EQ(testsupport::readFile(dir.file("zolt_log.txt")), FIRST_LINE + "first\r\n");
}

TEST(Log, PercentInArgumentsIsWrittenVerbatim) {
    coretest::CapturedLog log;
    // The argument holds conversions of its own. If the formatted text were used as a format
    // again, %d and %s would read arguments that were never passed and %n would write through one.
    logLine("Loading '%s'", "level%d%s%n.dat");
    logNoNewline("%s", "100%");
    logLine(" done");
    EXPECT_EQ(log.bytes(), FIRST_LINE + "Loading 'level%d%s%n.dat'\r\n100% done\r\n");
}

TEST(Log, LogNoNewlineThenLogLineMakeOneLine) {
    coretest::CapturedLog log;
    logNoNewline("first %d,", 1);
    logLine(" second %d", 2);
    logLine("third");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "first 1, second 2");
    EXPECT_EQ(log.lines()[1], "third");
}

struct NewlineCase {
    const char* text;
    const char* written;
};

// Every '\n' of a text, wherever it stands, goes out as CR LF; a CR of the
// text stays as it is.
TEST(Log, EveryNewlineOfTheTextBecomesCrLf) {
    const NewlineCase cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\n", "\r\n"},
        {"\nfirst", "\r\nfirst"},
        {"last\n", "last\r\n"},
        {"a\n\n\nb", "a\r\n\r\n\r\nb"},
        {"cr\r\nlf", "cr\r\r\nlf"},
        {"lone\rcr", "lone\rcr"},
    };
    for (const NewlineCase& c : cases) {
        coretest::CapturedLog log;
        logNoNewline("%s", c.text);
        // The text is logged twice, first without and then with a line end, so it appears twice
        // before the bar: "last\n" gives last, CR LF, last, CR LF, then the bar and CR LF.
        logLine("%s|", c.text);
        EXPECT_EQ(log.bytes(), FIRST_LINE + c.written + c.written + "|\r\n") << c.text;
    }
}

struct LengthCase {
    size_t length;
    size_t logged;
};

TEST(Log, LongMessagesAreCutAt1023Characters) {
    const LengthCase cases[] = {{0, 0},       {1022, 1022}, {1023, 1023},
                                {1024, 1023}, {2000, 1023}, {100000, 1023}};
    for (const LengthCase& c : cases) {
        coretest::CapturedLog log;
        std::string text(c.length, 'x');
        logLine("%s", text.c_str());
        logNoNewline("%s", text.c_str());
        // The bar is a call of its own after a cut piece and still appears: the limit holds for
        // one call, not for the line, which reaches 1024 characters here.
        logLine("|");
        globalLog->writeLine("%s", text.c_str());
        globalLog->write("%s", text.c_str());
        globalLog->writeLine("|");
        std::string cut(c.logged, 'x');
        ASSERT_EQ(log.lines().size(), 4u) << c.length;
        EXPECT_EQ(log.lines()[0], cut) << c.length;
        EXPECT_EQ(log.lines()[1], cut + "|") << c.length;
        EXPECT_EQ(log.lines()[2], cut) << c.length;
        EXPECT_EQ(log.lines()[3], cut + "|") << c.length;
    }
}

// A line put together in a buffer of its own goes out byte for byte as
// logLine("%s", line) writes it: cut at 1023 characters, each '\n' as CR LF,
// after a piece that started the line, and past the allowance only as an
// ERROR line.
TEST(Log, PreparedLinesAreWrittenAsLogLineOfTheirText) {
    // An allowance of 10 is already used up by the 62 byte header, so in the last two cases the
    // log is past it before the first line is written.
    const struct {
        const char* what;
        std::string text;
        const char* before; // written without a newline first, or null
        u64 allowance;
    } cases[] = {
        {"empty", "", nullptr, LOG_ALLOWANCE_BYTES},
        {"plain", "string 12 = hello", nullptr, LOG_ALLOWANCE_BYTES},
        {"newlines", "a\nb\n", nullptr, LOG_ALLOWANCE_BYTES},
        {"longest", std::string(1023, 'y'), nullptr, LOG_ALLOWANCE_BYTES},
        {"cut", std::string(1500, 'z'), nullptr, LOG_ALLOWANCE_BYTES},
        {"continuing", "the rest", "0001: ", LOG_ALLOWANCE_BYTES},
        {"past the allowance", "dropped", nullptr, 10},
        {"an error past the allowance", "ERROR: still written", nullptr, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string expected;
        {
            coretest::CapturedLog log;
            globalLog->allowance = c.allowance;
            if (c.before)
                logNoNewline("%s", c.before);
            logLine("%s", c.text.c_str());
            logLine("after");
            expected = log.bytes();
        }
        coretest::CapturedLog log;
        globalLog->allowance = c.allowance;
        if (c.before)
            logNoNewline("%s", c.before);
        // The two dots lie past the length handed over, so they must not show in the file; they
        // leave two writable bytes behind the text. The buffer is a copy, so the table's text
        // stays as it was.
        std::string buffer = c.text + "..";
        logPreparedLine(buffer.data(), c.text.size());
        logLine("after");
        EXPECT_EQ(log.bytes(), expected);
    }
}

} // namespace

namespace {

// The log's own meter: past its allowance one line says so and only ERROR
// lines go on; past the errors' allowance one more line says so and the log
// stops, whatever is written after.
TEST(Log, AllowanceStopsTheLogWithOneLineAndLetsErrorsPassUpToTheirOwn) {
    coretest::CapturedLog log;
    globalLog->allowance = 1000;
    globalLog->errorAllowance = 200;
    // A pair takes 28 bytes, so after the header 33 whole pairs fit into 1000 bytes: 62 + 33 * 28
    // = 986. Soon after that plain lines are dropped, while errors go on until about 1200 bytes.
    for (int i = 0; i < 1000; ++i) {
        logLine("line %04d", i);       // 11 bytes
        logLine("ERROR: bad %04d", i); // 17 bytes
    }
    const std::string bytes = log.bytes();
    EXPECT_EQ(globalLog->bytesWritten, bytes.size());
    const std::vector<std::string> lines = log.lines();
    int notices = 0, plain = 0, errors = 0;
    for (const std::string& l : lines) {
        notices += l.find("WARNING: Log - ") == 0 || l.find("ERROR: Log - ") == 0;
        plain += l.find("line ") == 0;
        errors += l.find("ERROR: bad ") == 0;
    }
    EXPECT_EQ(notices, 2);
    EXPECT_GT(plain, 30);
    EXPECT_GT(errors, plain) << "errors go on past the allowance";
    // The closing notice is written after the limit is reached, so its own length and CR LF are
    // taken off before comparing with 1000 + 200.
    EXPECT_LE(bytes.size() - (lines.back().size() + 2), 1200u) << "up to their own";
    EXPECT_EQ(globalLog->linesDropped, 2000u - plain - errors);
    EXPECT_EQ(lines.back(), "ERROR: Log - " +
                                std::to_string(globalLog->bytesWritten - (lines.back().size() + 2)) +
                                " bytes written, the allowance for errors too; the log stops here");
}

// A gate meters what is written while it stands: it drops whole lines, is
// charged for the pieces that continue a line it let through, and is not
// asked for ERROR lines.
TEST(Log, GateDropsWholeLinesAndIsChargedForTheirContinuations) {
    coretest::CapturedLog log;
    struct Meter {
        size_t bytes = 0;
        int lines = 0;
    } meter;
    LogGate gate;
    gate.user = &meter;
    // The meter refuses a third line but accepts continuations at any time. The lambda captures
    // nothing, so its state comes in through the user pointer, which must stay valid while the
    // gate is set.
    gate.admit = [](void* user, size_t bytes, bool startsLine) {
        Meter* m = static_cast<Meter*>(user);
        if (startsLine && m->lines == 2)
            return false;
        m->lines += startsLine;
        m->bytes += bytes;
        return true;
    };
    {
        LogGateScope scope(&gate);
        logNoNewline("0001: ");
        logLine("first");
        logLine("second");
        // The third line is refused at its first piece, so "third" goes with it: one line counts
        // as dropped and nothing of it is charged. The meter ends at 6 + 7 + 8 = 21 bytes.
        logNoNewline("0003: ");
        logLine("third");
        logLine("ERROR: still written");
    }
    logLine("after the gate");
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"0001: first", "second", "ERROR: still written", "after the gate"}));
    EXPECT_EQ(meter.bytes, std::string("0001: first\r\nsecond\r\n").size());
    EXPECT_EQ(globalLog->linesDropped, 1u);
    EXPECT_EQ(globalLog->gate, nullptr);
}

TEST(Log, RepeatsPastTheFirstFewAreCountedInOneLine) {
    coretest::CapturedLog log;
    LogRepeats repeats("Reader::read", 3);
    for (int i = 0; i < 10; ++i)
        if (repeats.admit())
            logLine("WARNING: Reader::read - record %d is bad", i);
    // Of ten attempts three are written and seven counted. The first flush reports the seven, and
    // the second must add no line because nothing has been counted since.
    repeats.flush();
    repeats.flush();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"WARNING: Reader::read - record 0 is bad",
                                                     "WARNING: Reader::read - record 1 is bad",
                                                     "WARNING: Reader::read - record 2 is bad",
                                                     "WARNING: Reader::read - 7 more lines like the last not "
                                                     "written"}));
    EXPECT_TRUE(repeats.admit()) << "a flush starts the count again";
}

} // namespace

namespace {

// A transcript keeps whole lines up to its bound; a replay writes them again,
// so that a load that wrote much costs later loads no more than the bound.
TEST(Log, TranscriptKeepsWholeLinesUpToItsBoundAndReplaysThem) {
    coretest::CapturedLog log;
    std::string kept;
    {
        LogTranscript transcript;
        logNoNewline("part ");
        logLine("one");
        // With CR LF these lines come to 200 * 1002 = 200400 bytes, enough to overrun the bound,
        // which the full flag confirms.
        for (int i = 0; i < 200; ++i)
            logLine("%s", std::string(1000, 'x').c_str());
        kept = transcript.text;
        EXPECT_TRUE(transcript.full);
    }
    EXPECT_LE(kept.size(), LogTranscript::MOST_BYTES);
    EXPECT_EQ(kept.substr(0, 10), "part one\r\n");
    const std::vector<std::string> before = log.lines();
    replayLog(kept);
    const std::vector<std::string> after = log.lines();
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after[before.size()], "part one");
    const size_t replayed = after.size() - before.size();
    // The first line takes 10 bytes of the bound and the others 1002 each; the integer division
    // drops the line that would fit only in part.
    EXPECT_EQ(replayed, 1 + (LogTranscript::MOST_BYTES - 10) / 1002);
    EXPECT_EQ(after.back(), std::string(1000, 'x'));
}

} // namespace
