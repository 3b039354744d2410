/*
 * Exercises the byte stream layer end to end: readers and a tokenizer over memory, writers into a
 * growing buffer, and file-backed streams that load or save whole files. The reader tests track
 * two things together, the value returned and the cursor left behind, since a read that does not
 * fit must report a sentinel without consuming input. The file tests build a temporary tree,
 * usually with a config pointing at it, then compare the captured log in full or by its errors.
 * File lookup goes from the name as given, to the base path, to a file database built on first
 * need. Output files appear when the stream is destroyed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "CoreTestSupport.h"
#include "TestSupport.h"
#include "core/Config.h"
#include "core/FileDatabase.h"
#include "core/SpanReader.h"
#include "core/Stream.h"
#include "core/Vector3.h"

namespace {

// The length is passed explicitly, so zero bytes inside the string count as data. Many callers
// hand in a temporary that is gone before the first read, so these tests rely on InStream keeping
// its own copy of the bytes.
InStream streamOf(const std::string& bytes) {
    return InStream(bytes.data(), (u32)bytes.size());
}
// Takes ints so that values above 127, such as 0xff, can be listed beside characters without a
// narrowing error; each is cut down to one byte.
std::string bytesOf(std::initializer_list<int> v) {
    std::string s;
    for (int b : v)
        s += (char)b;
    return s;
}

// --- readers -----------------------------------------------------------------

TEST(InStream, LittleEndianValues) {
    // Laid out in the order of the reads below: 1 + 2 + 4 + 4 + 1 + 1 + 2 = 15 bytes. The bool
    // byte is 2, not 1, to show that a nonzero byte other than 1 also reads as true.
    std::string data =
        bytesOf({0x7f, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xc0, 0x3f, 0x02, 0x00, 0xfe, 0xff});
    InStream s = streamOf(data);
    EXPECT_EQ(s.readByte(), 0x7f);
    EXPECT_EQ(s.readShort(), 0x1234);
    EXPECT_EQ(s.readInt(), 0x12345678);
    EXPECT_EQ(s.readFloat(), 1.5f);
    EXPECT_TRUE(s.readBool());
    EXPECT_FALSE(s.readBool());
    // readShort gives an unsigned 16-bit value, here 0xFFFE; the cast is what turns it into -2.
    EXPECT_EQ((i16)s.readShort(), -2);
    EXPECT_TRUE(s.isAtEnd());
    EXPECT_EQ(s.cursor, 15u);
}

// One fixture, one row per read: operation, value, cursor after it.
TEST(InStream, BoundaryTable) {
    // 'a' 'b' 0 0 'c' followed by nothing: a string, an empty one, one cut off
    // by the end, then reads past it.
    InStream s = streamOf(bytesOf({'a', 'b', 0, 0, 'c'}));
    // Two characters and their terminator are consumed, so the cursor lands on 3, at the second
    // zero, which the next call reads as an empty string.
    EXPECT_EQ(s.readString(), "ab");
    EXPECT_EQ(s.cursor, 3u);
    EXPECT_EQ(s.readString(), "");
    EXPECT_EQ(s.cursor, 4u);
    // No terminator follows 'c', yet the cursor still steps over the place where one would be: 4 +
    // 1 + 1 = 6 in a buffer of 5.
    EXPECT_EQ(s.readString(), "c");
    EXPECT_EQ(s.cursor, 6u); // one past the end
    // A string read moves the cursor by one even past the end, unlike the fixed-size readers
    // below, which leave it at 7.
    EXPECT_EQ(s.readString(), "");
    EXPECT_EQ(s.cursor, 7u);
    // Past the end every reader gives its sentinel and the cursor stays.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(s.readRemaining(), nullptr);
    EXPECT_EQ(s.readByte(), 0);
    EXPECT_EQ(s.readShort(), 0xFFFF);
    EXPECT_EQ(s.readInt(), -1);
    EXPECT_EQ(s.readFloat(), -1.0f);
    EXPECT_FALSE(s.readBool());
    EXPECT_EQ(s.readBytes(0), nullptr); // the cursor stands past the end
    EXPECT_EQ(s.readBytes(1), nullptr);
    EXPECT_EQ(s.readBytes(0xFFFFFFFFu), nullptr);
    EXPECT_TRUE(s.isAtEnd());
    EXPECT_EQ(s.cursor, 7u);
}

TEST(InStream, ValueThatDoesNotFitLeavesTheCursor) {
    InStream s = streamOf(bytesOf({9, 1, 2, 3}));
    EXPECT_EQ(s.readByte(), 9);
    // An int needs four bytes. The read must not take the three that are left, or the short below
    // would no longer find 1 and 2.
    EXPECT_EQ(s.readInt(), -1); // three bytes left
    EXPECT_EQ(s.cursor, 1u);
    EXPECT_EQ(s.readFloat(), -1.0f);
    EXPECT_EQ(s.cursor, 1u);
    EXPECT_EQ(s.readShort(), 0x0201);
    // The short before took bytes 1 and 2, giving 0x0201. The lone byte 3 cannot make another
    // short, but stays readable as a byte.
    EXPECT_EQ(s.readShort(), 0xFFFF); // one byte left
    EXPECT_EQ(s.cursor, 3u);
    EXPECT_EQ(s.readByte(), 3);
    EXPECT_EQ(s.readByte(), 0);
    EXPECT_EQ(s.cursor, 4u);
}

TEST(InStream, Vector3WithMissingComponents) {
    // Five bytes hold x and one spare byte. The spare is zero, so a y made from partial data would
    // not come out as the expected -1.
    std::string data(5, '\0');
    float x = 2.0f;
    std::memcpy(&data[0], &x, 4);
    InStream s = streamOf(data);
    // Each component is read as a float of its own: x takes four bytes, then y and z both fail on
    // the one byte left and give -1, leaving the cursor at 4.
    Vector3 v = s.readVector3();
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, -1.0f);
    EXPECT_EQ(v.z, -1.0f);
    EXPECT_EQ(s.cursor, 4u);
}

TEST(InStream, BytesAndRemaining) {
    InStream s = streamOf("hello world");
    // The returned array belongs to the caller and is released with delete[]. A successful
    // readBytes moves the cursor by the count.
    u8* hello = s.readBytes(5);
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(std::string((char*)hello, 5), "hello");
    delete[] hello;
    EXPECT_EQ(s.cursor, 5u);
    // Asking for more than is left gives null, not a shorter block, and the cursor does not move.
    EXPECT_EQ(s.readBytes(7), nullptr); // six left
    EXPECT_EQ(s.cursor, 5u);
    EXPECT_EQ(s.remaining(), 6u);
    // Hands out a copy of the rest without consuming it, so the cursor is still 5 afterwards and
    // readBytes can fetch the same six bytes again.
    u8* rest = s.readRemaining();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(std::string((char*)rest, 6), " world");
    delete[] rest;
    EXPECT_EQ(s.cursor, 5u);
    u8* all = s.readBytes(6);
    delete[] all;
    EXPECT_TRUE(s.isAtEnd());
    EXPECT_EQ(s.readRemaining(), nullptr);
}

// The block readers give what the same number of single reads gives: the
// values that fit, then each reader's sentinel, and the same cursor.
TEST(InStream, BlockReadsMatchSingleReads) {
    struct Case {
        const char* what;
        u32 available; // bytes after the cursor
        u32 count;
    } cases[] = {
        {"none asked", 9, 0},   {"all fit", 16, 4}, {"exactly", 8, 2},     {"cut inside a value", 7, 3},
        {"nothing left", 0, 5}, {"one byte", 1, 2}, {"many past", 6, 600},
    };
    for (const Case& c : cases) {
        std::string data;
        // Gives distinct bytes (0x14, 0x25, 0x36 and so on), so a value taken from the wrong
        // offset shows up. None of the floats they form here is NaN, which would compare unequal
        // to itself and fail the test.
        for (u32 i = 0; i < c.available; ++i)
            data += static_cast<char>(0x11 * (i + 1) + 3);
        for (int kind = 0; kind < 3; ++kind) {
            // The extra leading byte lets both streams start at cursor 1. The block reader
            // therefore has to copy from the cursor, at an odd offset, and not from the start of
            // the buffer.
            InStream single = streamOf("\x05" + data), block = streamOf("\x05" + data);
            single.cursor = block.cursor = 1;
            // Each array has one element more than is asked for. It keeps its fill value as a
            // guard, checked below, against a block read that writes too far.
            std::vector<u16> shorts(c.count + 1, 0x1234);
            std::vector<i32> ints(c.count + 1, 0x1234);
            std::vector<float> floats(c.count + 1, 0.5f);
            if (kind == 0)
                block.readShorts(shorts.data(), c.count);
            else if (kind == 1)
                block.readInts(ints.data(), c.count);
            else
                block.readFloats(floats.data(), c.count);
            // The single reads are the reference. With 7 bytes and a count of 3, all three shorts
            // fit and the cursor ends at 1 + 6 = 7; of three ints one fits, the other two are -1
            // and the cursor ends at 5.
            for (u32 i = 0; i < c.count; ++i) {
                if (kind == 0)
                    ASSERT_EQ(shorts[i], single.readShort()) << c.what << " short " << i;
                else if (kind == 1)
                    ASSERT_EQ(ints[i], single.readInt()) << c.what << " int " << i;
                else
                    ASSERT_EQ(floats[i], single.readFloat()) << c.what << " float " << i;
            }
            EXPECT_EQ(block.cursor, single.cursor) << c.what << " kind " << kind;
            EXPECT_EQ(shorts[c.count], 0x1234) << c.what << ": nothing written past the count";
            EXPECT_EQ(ints[c.count], 0x1234) << c.what;
            EXPECT_EQ(floats[c.count], 0.5f) << c.what;
        }
    }

    // Past the end (after a string ran off it) every value is the sentinel
    // and the cursor stays where it is.
    InStream s = streamOf("ab");
    // Run for its effect on the cursor: the unterminated "ab" leaves it at 3, one beyond the size
    // of 2, where subtracting the cursor from the size without a check would wrap.
    s.readString();
    u16 shorts[3];
    i32 ints[2];
    float floats[2];
    s.readShorts(shorts, 3);
    s.readInts(ints, 2);
    s.readFloats(floats, 2);
    EXPECT_EQ(shorts[2], 0xFFFF);
    EXPECT_EQ(ints[1], -1);
    EXPECT_EQ(floats[0], -1.0f);
    EXPECT_EQ(s.cursor, 3u);

    // Little-endian values whole.
    InStream v = streamOf(bytesOf({0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xc0, 0x3f}));
    // The three calls use up 2 + 4 + 4 = 10 bytes, so each block read must leave the cursor
    // exactly where the next one starts.
    u16 one;
    v.readShorts(&one, 1);
    v.readInts(ints, 1);
    v.readFloats(floats, 1);
    EXPECT_EQ(one, 0x1234);
    EXPECT_EQ(ints[0], 0x12345678);
    EXPECT_EQ(floats[0], 1.5f);
    EXPECT_TRUE(v.isAtEnd());
}

// A record's field list reads what the same values read one after the other
// give, wherever the span ends: whole, every field read; cut short, each
// field that fits read and each other one its sentinel with the cursor left,
// so a later byte may still be read. Nothing at or past the span's end is
// read (filler lies there).
TEST(SpanReader, RecordFieldsCutAtEveryByteReadAsOneValueAfterAnother) {
    // In order: 0x81, 7, true, 0x1234, the shorts -2, -32767 and 2, then 0x12345678, 1.5f, -3 and
    // 0x44. Values with the top bit set are included so that a wrong sign extension shows.
    const std::string record =
        bytesOf({0x81, 0x07, 0x02, 0x34, 0x12, 0xfe, 0xff, 0x01, 0x80, 0x02, 0x00, 0x78,
                 0x56, 0x34, 0x12, 0x00, 0x00, 0xc0, 0x3f, 0xfd, 0xff, 0xff, 0xff, 0x44});
    // How each field is stored and its sentinel; its value is decoded here
    // from the bytes where the cursor stands.
    enum Kind { UNSIGNED, SIGNED, BOOL, FLOAT };
    // Values and sentinels are kept as double because it holds each u8, i16, u32, i32 and float
    // exactly, so one comparison serves fields of different types.
    struct Field {
        int bytes;
        Kind kind;
        double sentinel;
    };
    // One row per stored value, in record order. The array of three shorts takes three rows, since
    // a cut can fall between its elements.
    const Field expected[] = {{1, UNSIGNED, 0}, {1, UNSIGNED, 0}, {1, BOOL, 0},    {2, UNSIGNED, 0xFFFF},
                              {2, SIGNED, -1},  {2, SIGNED, -1},  {2, SIGNED, -1}, {4, UNSIGNED, 0xFFFFFFFFu},
                              {4, FLOAT, -1.0}, {4, SIGNED, -1},  {1, UNSIGNED, 0}};
    // Assembles the bytes from the lowest up without using SpanReader, so the expected value does
    // not depend on the code under test.
    auto decode = [&record](const Field& f, size_t at) {
        u32 bits = 0;
        for (int b = 0; b < f.bytes; ++b)
            bits |= static_cast<u32>(static_cast<u8>(record[at + b])) << (8 * b);
        if (f.kind == BOOL)
            return bits != 0 ? 1.0 : 0.0;
        if (f.kind == FLOAT) {
            float v;
            std::memcpy(&v, &bits, 4);
            return static_cast<double>(v);
        }
        // The bits were gathered in a u32, so 0xFFFE has to pass through i16 to become -2 and not
        // 65534.
        if (f.kind == SIGNED && f.bytes == 2)
            return static_cast<double>(static_cast<i16>(bits));
        if (f.kind == SIGNED)
            return static_cast<double>(static_cast<i32>(bits));
        return static_cast<double>(bits);
    };
    // A field read with as<u8> into an i32 counts by its stored size, one byte, not by the size of
    // its destination. The sum is 1 + 1 + 1 + 2 + 6 + 4 + 4 + 4 + 1 = 24.
    constexpr u32 whole = recordBytes<u8, FieldAs<u8, i32>, bool, u16, i16(&)[3], u32, float, i32, u8>;
    static_assert(whole == 24);
    ASSERT_EQ(record.size(), whole);
    for (size_t cut = 0; cut <= record.size(); ++cut) {
        SCOPED_TRACE(cut);
        // The filler sits directly behind the cut while the reader is told of just the bytes
        // before it. A read across the end would pick up 0x5A bytes in place of a sentinel.
        const std::string bytes = record.substr(0, cut) + std::string(8, '\x5A');
        SpanReader in(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(cut));
        // Every starting value differs from the sentinel of its field (flag starts true for that
        // reason), so a field that fields() leaves untouched is noticed.
        u8 a = 9;
        i32 kind = 9;
        bool flag = true;
        u16 code = 9;
        i16 shorts[3] = {9, 9, 9};
        u32 link = 9;
        float f = 9.0f;
        i32 n = 9;
        u8 tail = 9;
        in.fields(a, as<u8>(kind), flag, code, shorts, link, f, n, tail);
        // Must list the values in the same order as the expected rows, with the array spread out;
        // the assertion below checks the number but not the order.
        const double got[] = {double(a),         double(kind),      double(flag),      double(code),
                              double(shorts[0]), double(shorts[1]), double(shorts[2]), double(link),
                              double(f),         double(n),         double(tail)};
        static_assert(std::size(got) == std::size(expected));
        size_t at = 0;
        for (size_t i = 0; i < std::size(expected); ++i) {
            // A field that does not fit leaves the position alone, so a shorter one later may
            // still fit. With a cut of 4, the first three bytes are read, the u16 would need 5,
            // and all that follows fails until the last u8, which takes byte 3 and yields 0x34.
            const bool fits = at + expected[i].bytes <= cut;
            EXPECT_EQ(got[i], fits ? decode(expected[i], at) : expected[i].sentinel) << "field " << i;
            if (fits)
                at += expected[i].bytes;
        }
        EXPECT_EQ(in.cursor, at);
        if (cut == record.size()) {
            // Whole, against the values written, so the reference above is
            // not all the test relies on.
            const double values[] = {0x81, 7, 1, 0x1234, -2, -32767, 2, 0x12345678, 1.5, -3, 0x44};
            for (size_t i = 0; i < std::size(values); ++i)
                EXPECT_EQ(got[i], values[i]) << "field " << i;
        }
    }
}

TEST(InStream, UnterminatedStringIsReturnedWhole) {
    InStream s = streamOf("abc");
    EXPECT_EQ(s.readString(), "abc");
    EXPECT_EQ(s.cursor, 4u);
    // The cursor is 4 and the size 3, so a plain unsigned subtraction would give a huge count
    // here.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(s.readInt(), -1);
}

TEST(InStream, CursorFarPastTheEndNeverWraps) {
    InStream s = streamOf("x");
    // Sixteen below the top of the u32 range, so adding 0x20 to it wraps round to 0x10.
    s.cursor = 0xFFFFFFF0u;
    EXPECT_EQ(s.readInt(), -1);
    EXPECT_EQ(s.readBytes(0x20), nullptr);
    EXPECT_EQ(s.readRemaining(), nullptr);
    // Fifteen calls bring the cursor to 0xFFFFFFFF and the other 25 must hold it there. Wrapping
    // to 0 would make the "x" readable again.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(s.readString(), "");
    EXPECT_EQ(s.cursor, 0xFFFFFFFFu);
    EXPECT_EQ(s.readByte(), 0);
    EXPECT_TRUE(s.isAtEnd());
}

TEST(Stream, NamesSizesAndTypes) {
    InStream s = streamOf("abc");
    EXPECT_EQ(s.getName(), "No-file stream");
    EXPECT_EQ(s.getFullName(), "No-file stream");
    EXPECT_EQ(s.getSize(), 3u);
    EXPECT_TRUE(s.isValid());
    OutStream o;
    EXPECT_TRUE(o.isValid());
    EXPECT_EQ(o.getName(), "No-file stream");
    // Goes through the base pointer so that the casts test the run-time type; the failed one gives
    // null.
    Stream* base = &o;
    EXPECT_NE(dynamic_cast<OutStream*>(base), nullptr);
    EXPECT_EQ(dynamic_cast<InStream*>(base), nullptr);
}

// --- tokenizer ---------------------------------------------------------------

const std::string SYMBOL_PAST = "WARNING: InStream::getSymbol - reading past buffer. returning empty string";
// These texts are compared whole with the captured log lines, so a change of wording in the
// tokenizer has to be made here as well.
const std::string STRING_PAST =
    "WARNING: InStream::getStringSymbol - reading past buffer. returning empty string";
const std::string START_QUOTE =
    "WARNING: InStream::getStringSymbol - Expected start quote. returning empty string";
const std::string END_QUOTE =
    "WARNING: InStream::getStringSymbol - Expected end quote. returning empty string";

TEST(Tokenizer, SymbolsBetweenWhitespace) {
    coretest::CapturedLog log;
    InStream s = streamOf("  *vsync\t1\r\n");
    EXPECT_EQ(s.getSymbol(), "*vsync");
    EXPECT_EQ(s.cursor, 8u); // on the tab that ends it
    EXPECT_EQ(s.getSymbol(), "1");
    EXPECT_TRUE(log.lines().empty());
    // The trailing "\r\n" is still unread. It is skipped as whitespace, nothing is left, and that
    // logs the warning.
    EXPECT_EQ(s.getSymbol(), "");
    EXPECT_EQ(log.lines(), std::vector<std::string>{SYMBOL_PAST});
}

struct TokenCase {
    std::string input;
    bool quoted; // getStringSymbol, else getSymbol
    std::string result;
    u32 cursor;
    // Left empty when the call must log nothing at all.
    std::string warning;
};

TEST(Tokenizer, Table) {
    // getSymbol gives quotes no meaning, so "a b" in quotes ends at the space. getStringSymbol
    // keeps line breaks and tabs, and a backslash does not escape a quote: the last row stops at
    // the second quote, cursor 4. A missing end quote leaves the cursor just after the opening
    // one, while a missing start quote does not consume the word.
    const TokenCase cases[] = {
        {"abc", false, "abc", 3, ""},
        {"\"a b\"c", false, "\"a", 2, ""},
        {"# comment", false, "#", 1, ""},
        {"", false, "", 0, SYMBOL_PAST},
        {" \t\r\n", false, "", 4, SYMBOL_PAST},
        {"x\xff\x01y z", false, "x\xff\x01y", 4, ""},
        {"  \"C:\\my games\\uw1\" rest", true, "C:\\my games\\uw1", 19, ""},
        {"\"line\r\n\tbreak\"", true, "line\r\n\tbreak", 14, ""},
        {"\"\"", true, "", 2, ""},
        {"\"no end", true, "", 1, END_QUOTE},
        {"word \"x\"", true, "", 0, START_QUOTE},
        {"   ", true, "", 3, STRING_PAST},
        {"", true, "", 0, STRING_PAST},
        {"  \"", true, "", 3, STRING_PAST},
        {"\"a\\\"b\"", true, "a\\", 4, ""},
    };
    for (const TokenCase& c : cases) {
        coretest::CapturedLog log;
        InStream s(c.input.data(), (u32)c.input.size());
        std::string got = c.quoted ? s.getStringSymbol() : s.getSymbol();
        EXPECT_EQ(got, c.result) << "input '" << c.input << "'";
        EXPECT_EQ(s.cursor, c.cursor) << "input '" << c.input << "'";
        std::vector<std::string> expected;
        if (!c.warning.empty())
            expected.push_back(c.warning);
        EXPECT_EQ(log.lines(), expected) << "input '" << c.input << "'";
    }
}

TEST(Tokenizer, UnquotedPathIsMetAgainAsASymbol) {
    coretest::CapturedLog log;
    InStream s = streamOf("*datapath C:\\x");
    EXPECT_EQ(s.getSymbol(), "*datapath");
    // The failed call logs the missing quote but leaves the path unread, so the next getSymbol
    // returns it as an ordinary symbol.
    EXPECT_EQ(s.getStringSymbol(), "");
    EXPECT_EQ(s.getSymbol(), "C:\\x");
    EXPECT_EQ(log.lines(), std::vector<std::string>{START_QUOTE});
}

// --- writers -----------------------------------------------------------------

TEST(OutStream, WritesLittleEndianAndGrowsByDoubling) {
    OutStream o;
    // size is the capacity of the buffer, while getSize() counts the bytes written so far.
    EXPECT_EQ(o.size, 512u);
    EXPECT_EQ(o.getSize(), 0u);
    o.writeInt(0x01020304);
    o.writeByte(0xAB);
    o.writeFloat(-2.0f);
    o.writeVector3(Vector3(1.0f, 0.0f, 0.5f));
    o.writeString("xy");
    // The string adds just its characters, with neither a length before it nor a zero after it.
    const std::string expected =
        bytesOf({4, 3, 2, 1, 0xAB, 0, 0, 0, 0xc0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0x3f, 'x', 'y'});
    EXPECT_EQ(o.getSize(), expected.size());
    EXPECT_EQ(std::string((char*)o.buffer, o.getSize()), expected);

    OutStream big;
    // Fills the first buffer to the last byte, which must not make it grow yet; the 513th byte
    // does. The loop after that checks that growing kept the old contents.
    for (int i = 0; i < 512; ++i)
        big.writeByte((u8)i);
    EXPECT_EQ(big.size, 512u);
    big.writeByte(1);
    EXPECT_EQ(big.size, 1024u);
    EXPECT_EQ(big.getSize(), 513u);
    EXPECT_EQ(big.cursor, 513u);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(big.buffer[i], (u8)i);

    OutStream jump;
    jump.writeString(std::string(3000, 'q'));
    EXPECT_EQ(jump.size, 3000u); // doubling is not enough: exactly the need
    EXPECT_EQ(jump.getSize(), 3000u);
}

TEST(BytePrimitives, RoundTripAndAdvance) {
    u8 buf[32] = {};
    u32 c = 0;
    putByteAt(buf, c, 7);
    putIntAt(buf, c, -2);
    putFloatAt(buf, c, 3.25f);
    // Adds two bytes with no terminator, which brings the offset to 1 + 4 + 4 + 2 = 11. They are
    // read back below as one short, 'o' in the low byte and 'k' in the high one.
    putBytesAt(buf, c, "ok");
    EXPECT_EQ(c, 11u);
    u32 r = 0;
    EXPECT_EQ(getByteAt(buf, r), 7);
    EXPECT_EQ(getIntAt(buf, r), -2);
    EXPECT_EQ(getFloatAt(buf, r), 3.25f);
    EXPECT_EQ(getShortAt(buf, r), ('k' << 8) | 'o');
    EXPECT_EQ(r, 11u);
}

// --- file streams ------------------------------------------------------------

TEST(FileInStream, ReadsTheWholeFile) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    coretest::makeConfig(dir.path() + "/");
    testsupport::writeFile(dir.file("Data.BIN"), bytesOf({1, 0, 0, 0, 'h', 'i', 0}));
    FileInStream s(dir.file("Data.BIN"));
    ASSERT_TRUE(s.isValid());
    EXPECT_EQ(s.getSize(), 7u);
    // The short name is lowercased and loses its folder; the full name keeps the spelling it was
    // opened with.
    EXPECT_EQ(s.getName(), "data.bin");
    EXPECT_EQ(s.getFullName(), dir.file("Data.BIN"));
    EXPECT_EQ(s.readInt(), 1);
    EXPECT_EQ(s.readString(), "hi");
    EXPECT_TRUE(s.isAtEnd());
    InStream* in = &s;
    EXPECT_NE(dynamic_cast<FileInStream*>(in), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST(FileInStream, LookupOrderCurrentDirectoryThenBasePathThenDatabase) {
    coretest::CapturedLog log;
    testsupport::TempDir cwdDir, base;
    coretest::makeConfig(base.path() + "/");
    std::filesystem::create_directories(base.file("data/deep"));
    testsupport::writeFile(cwdDir.file("a.txt"), "cwd");
    testsupport::writeFile(base.file("a.txt"), "base");
    testsupport::writeFile(base.file("b.txt"), "base");
    testsupport::writeFile(base.file("data/deep/Only.TXT"), "database");
    // Declared after the two directories, so it is destroyed before them.
    coretest::ScopedCwd cwd(cwdDir.path());

    // The file exists in both places and the current directory wins. The full name stays relative,
    // as given.
    FileInStream a("a.txt");
    ASSERT_TRUE(a.isValid());
    EXPECT_EQ(std::string((char*)a.buffer, a.size), "cwd");
    EXPECT_EQ(a.getFullName(), "a.txt");

    FileInStream b("b.txt");
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(std::string((char*)b.buffer, b.size), "base");
    EXPECT_EQ(b.getFullName(), base.file("b.txt"));
    EXPECT_TRUE(log.lines().empty()); // the database is not built yet

    // Neither "some/dir" nor this spelling exists. The database matches on the file name alone,
    // ignoring case, and the full name becomes the real path it found.
    FileInStream c("some/dir/only.txt");
    ASSERT_TRUE(c.isValid());
    EXPECT_EQ(std::string((char*)c.buffer, c.size), "database");
    EXPECT_EQ(c.getName(), "only.txt");
    EXPECT_EQ(c.getFullName(), base.file("data/deep/Only.TXT"));

    FileInStream missing("missing.txt");
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(missing.getSize(), 0u);
    // Both c and missing reach the database, yet the scan is logged once. The absent uw1module
    // folder is a warning and does not stop the scan of data.
    const std::vector<std::string> expected = {
        "Initializing file database",
        "getting files from path: '" + base.file("uw1module") + "'",
        "WARNING: Failed to find directory '" + base.file("uw1module/") + "'",
        "getting files from path: '" + base.file("data/") + "'",
    };
    EXPECT_EQ(log.lines(), expected); // built once, and missing files log nothing
}

TEST(FileInStream, EmptyFileIsAnError) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    coretest::makeConfig(dir.path() + "/");
    testsupport::writeFile(dir.file("empty.dat"), "");
    FileInStream s(dir.file("empty.dat"));
    EXPECT_FALSE(s.isValid());
    // Differs from a file that is not found: the name did resolve, so the stream is invalid and an
    // error is logged too.
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"ERROR: File '" + dir.file("empty.dat") + "' seems to have length 0"});
}

TEST(FileInStream, NonRegularFilesCannotBeRead) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    coretest::makeConfig(dir.path() + "/");
    std::filesystem::create_directories(dir.file("adir"));
    // Opening a FIFO for reading normally waits for a writer, and this one has none, so an open
    // without checking the file type first would hang the test.
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    FileInStream d(dir.file("adir"));
    EXPECT_FALSE(d.isValid());
    FileInStream p(dir.file("pipe")); // must not block
    EXPECT_FALSE(p.isValid());
    // Neither is opened; the lookup goes on (building the database) and,
    // finding nothing else, reports the file named.
    const std::vector<std::string> expected = {
        "Initializing file database",
        "getting files from path: '" + dir.file("uw1module") + "'",
        "WARNING: Failed to find directory '" + dir.file("uw1module/") + "'",
        "getting files from path: '" + dir.file("data/") + "'",
        "WARNING: Failed to find directory '" + dir.file("data/") + "'",
        "ERROR: FileInStream couldn't read contents of file '" + dir.file("adir") + "' into buffer",
        "ERROR: FileInStream couldn't read contents of file '" + dir.file("pipe") + "' into buffer",
    };
    EXPECT_EQ(log.lines(), expected);
}

// A folder met on the way (beside the program) is no file: the lookup goes on
// to the database, and a name found nowhere stays silent, the empty one too.
TEST(FileInStream, FoldersOnTheWayArePassedOver) {
    coretest::CapturedLog log;
    testsupport::TempDir base;
    coretest::makeConfig(base.path() + "/");
    std::filesystem::create_directories(base.file("levels"));
    std::filesystem::create_directories(base.file("data/maps"));
    testsupport::writeFile(base.file("data/maps/Levels"), "from the database");
    // Running inside data makes "maps" a folder reachable by the name as given, which is an error,
    // while "levels" is a folder just under the base path and is passed over.
    coretest::ScopedCwd cwd(base.path() + "/data");

    struct Case {
        std::string name;
        bool valid;
        std::string fullName;
    } cases[] = {
        {"levels", true, base.file("data/maps/Levels")},
        {"", false, ""},
        {"missing.dat", false, "missing.dat"},
        {"maps", false, "maps"}, // named as given: a folder, which is an error
    };
    for (const Case& c : cases) {
        FileInStream s(c.name);
        EXPECT_EQ(s.isValid(), c.valid) << "'" << c.name << "'";
        EXPECT_EQ(s.getFullName(), c.fullName) << "'" << c.name << "'";
        if (c.valid) {
            EXPECT_EQ(std::string((char*)s.buffer, s.size), "from the database");
        }
    }
    // Building the database logs its own progress and a warning for the absent uw1module folder,
    // so only errors and failed opens are picked out.
    std::vector<std::string> errors;
    for (const std::string& line : log.lines())
        if (line.rfind("ERROR", 0) == 0 || line.rfind("WARNING: Opening", 0) == 0)
            errors.push_back(line);
    EXPECT_EQ(errors, std::vector<std::string>{
                          "ERROR: FileInStream couldn't read contents of file 'maps' into buffer"});
}

// Sizes a u32 cannot hold are refused before anything is allocated; the file
// is sparse, so it costs no disk.
TEST(FileInStream, ImpossibleSizeCannotBeRead) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    coretest::makeConfig(dir.path() + "/");
    const std::string path = dir.file("huge.dat");
    testsupport::writeFile(path, "abc");
    std::filesystem::resize_file(path, 0x100000003ull); // wraps to 3 as a u32
    FileInStream s(path);
    EXPECT_FALSE(s.isValid());
    // If the size were cut to 32 bits, the three bytes "abc" would load as a valid file.
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(s.getSize(), 0u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ERROR: FileInStream couldn't read contents of file '" +
                                                    path + "' into buffer"});
}

TEST(FileInStream, FileDeletedAfterTheScanWarns) {
    coretest::CapturedLog log;
    testsupport::TempDir base;
    coretest::makeConfig(base.path() + "/");
    std::filesystem::create_directories(base.file("data"));
    testsupport::writeFile(base.file("data/gone.dat"), "x");
    // This call builds the database while the file is still there. It has to come before the
    // removal, or the scan would not know the name and the stream would fail silently.
    EXPECT_TRUE(FileDatabase::instance()->exists("gone.dat"));
    std::filesystem::remove(base.file("data/gone.dat"));
    FileInStream s("gone.dat");
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(log.lines().back(), "WARNING: Opening file 'gone.dat' - found in database ('" +
                                      base.file("data/gone.dat") + "') but open failed anyway");
}

TEST(FileInStream, WorksWithoutAConfig) {
    testsupport::TempDir dir;
    // With no config there is no base path to consult: a path that opens directly must still work,
    // and a miss must end as an invalid stream. The pointer is not restored, so a later test that
    // needs a config has to make one.
    globalConfig = nullptr;
    testsupport::writeFile(dir.file("x"), "1");
    FileInStream s(dir.file("x"));
    EXPECT_TRUE(s.isValid());
    FileInStream m("surely-missing-file.xyz");
    EXPECT_FALSE(m.isValid());
}

TEST(FileOutStream, WritesOnlyAtDestruction) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    const std::string path = dir.file("Out.stk");
    testsupport::writeFile(path, "previous");
    // Held by pointer so that the moment of destruction is explicit: the old content is checked
    // before the delete and the new content after it.
    FileOutStream* o = new FileOutStream(path);
    ASSERT_TRUE(o->isValid());
    EXPECT_EQ(o->getName(), "out.stk");
    EXPECT_EQ(o->getFullName(), path);
    o->writeInt(5);
    o->writeString("abc");
    EXPECT_EQ(testsupport::readFile(path), "previous");
    delete o;
    EXPECT_EQ(testsupport::readFile(path), bytesOf({5, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_TRUE(log.lines().empty());
}

// Opening alone is enough to replace the target: on destruction the stream saves its empty buffer
// over "old".
TEST(FileOutStream, NoWritesGiveAnEmptyFile) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("f"), "old");
    { FileOutStream o(dir.file("f")); }
    EXPECT_TRUE(std::filesystem::exists(dir.file("f")));
    EXPECT_EQ(testsupport::readFile(dir.file("f")), "");
}

TEST(FileOutStream, OpenFailureLogsAndWritesNothing) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    const std::string path = dir.file("nodir/f");
    {
        FileOutStream o(path);
        EXPECT_FALSE(o.isValid());
        o.writeInt(1); // still usable in memory
        EXPECT_EQ(o.getSize(), 4u);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("nodir")));
    // Exactly one line: the destructor neither reports the failed open again nor creates the
    // missing folder.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ERROR: Failed to open file '" + path + "' for writing"});
}

TEST(FileOutStream, FailedWriteLeavesTheOldFileIntact) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    const std::string path = dir.file("settings.stk");
    const std::string old = "the previous settings";
    testsupport::writeFile(path, old);
    // Files may not grow beyond 4 KiB in this process: the write fails for real.
    signal(SIGXFSZ, SIG_IGN);
    // Lowers the hard limit as well, which an unprivileged process cannot raise again. Later tests
    // in the same process are therefore held to 4 KiB files, and the test that makes a huge sparse
    // file has to run before this one.
    struct rlimit limit = {4096, 4096};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    {
        FileOutStream o(path);
        ASSERT_TRUE(o.isValid());
        // Far above the limit, so the save fails partway. The old file survives because the new
        // data does not go straight into it.
        o.writeString(std::string(100000, 'z'));
    }
    EXPECT_EQ(testsupport::readFile(path), old);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ERROR: Failed to write file '" + path + "'"});
}

TEST(FileOutStream, TargetThatIsADirectoryIsNotReplaced) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("d/inner"));
    {
        FileOutStream o(dir.file("d"));
        o.writeByte(1);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("d/inner")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("d.tmp")));
    // The failure shows up when the file is put in place, not at opening, so the message speaks of
    // writing. The temporary file must be gone as well.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ERROR: Failed to write file '" + dir.file("d") + "'"});
}

} // namespace

TEST(ResolveInputPath, EverySpellingOfOneFileFromAnyFolderGivesOneIdentity) {
    coretest::CapturedLog log;
    testsupport::TempDir base;
    coretest::makeConfig(base.path() + "/");
    std::filesystem::create_directories(base.file("uw1module/sub"));
    testsupport::writeFile(base.file("uw1module/big0.tga"), "one");
    testsupport::writeFile(base.file("uw1module/other.tga"), "two");
    // A second name for the same file in another folder, so equal results require links to be
    // followed.
    std::filesystem::create_symlink(base.file("uw1module/big0.tga"), base.file("uw1module/sub/link.tga"));
    // The reference is canonical too, since the temporary directory may itself be reached through
    // a link.
    const std::string identity = std::filesystem::canonical(base.file("uw1module/big0.tga")).generic_string();

    std::vector<std::string> seen;
    {
        coretest::ScopedCwd cwd(base.path());
        // The dotted forms and the link resolve from the current directory. "x/y/BIG0.TGA" names
        // no real folder and differs in case, so it can be found just by its file name, through
        // the database.
        for (const char* name : {"uw1module/big0.tga", "uw1module/./big0.tga", "uw1module/././big0.tga",
                                 "uw1module/sub/../big0.tga", "uw1module/sub/link.tga", "x/y/BIG0.TGA"})
            seen.push_back(resolveInputPath(name));
    }
    {
        coretest::ScopedCwd cwd(base.file("uw1module/sub"));
        seen.push_back(resolveInputPath("../big0.tga"));
        seen.push_back(resolveInputPath("uw1module/big0.tga")); // through the base path
    }
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], identity) << "spelling " << i;
    // Guards against a result that is the same for every input: another file gives another
    // identity, and a name found nowhere gives an empty string.
    EXPECT_NE(resolveInputPath("uw1module/other.tga"), identity);
    EXPECT_EQ(resolveInputPath("uw1module/none.tga"), "");
}
