/*
 * Checks the string helpers and the colour parser, largely by walking tables of inputs and
 * expected results. The checks in the loops don't stop the test and print the row's input, so one
 * bad row doesn't hide the rows after it. The odd rows pin what callers get for empty text,
 * missing parts, mixed slashes and out-of-range numbers.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>

#include "core/Color.h"
#include "core/StringUtils.h"

namespace {

struct StringCase {
    std::string in;
    std::string out;
};

TEST(StringToInt, AtoiOfTheText) {
    // Leading whitespace and one sign are accepted, and reading stops at the first character that
    // is no digit: "0x10" gives 0, and so does "- 1", where a space follows the sign. Values
    // beyond the int range come back as INT_MAX or INT_MIN.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"  -7", -7},
        {"+5", 5},
        {"\t\n 42 43", 42},
        {"0x10", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"3.9", 3},
        {"- 1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringToInt(c.text), c.value) << "'" << c.text << "'";
}

TEST(ToLower, OnlyAsciiCapitalsChange) {
    EXPECT_EQ(toLower("MiXeD Case 123_@[`{"), "mixed case 123_@[`{");
    std::string high;
    // Bytes 128 to 255 must come back unchanged, whatever letters a code page puts there.
    for (int c = 128; c < 256; ++c)
        high += (char)c;
    EXPECT_EQ(toLower(high), high);
    EXPECT_EQ(toLower(""), "");
}

TEST(NumberToString, FormatsOfIntAndFloat) {
    EXPECT_EQ(intToString(0), "0");
    EXPECT_EQ(intToString(-123), "-123");
    EXPECT_EQ(intToString(INT_MIN), "-2147483648");
    EXPECT_EQ(floatToString(2.5f), "2.5000");
    EXPECT_EQ(floatToString(-0.125f), "-0.1250");
    EXPECT_EQ(floatToString(1.0f / 3.0f), "0.3333");
    EXPECT_EQ(floatToString(FLT_MAX), "340282346638528859811704183484516925440.0000");
    // 45 characters: the sign, 39 digits, the point and 4 decimals.
    EXPECT_EQ(floatToString(-FLT_MAX).size(), 45u);
}

TEST(PathHelpers, FileNameTable) {
    const StringCase cases[] = {
        {"name.txt", "name.txt"},
        {"dir/name.txt", "name.txt"},
        {"C:\\a\\b.TGA", "b.TGA"},
        {"a/b\\c", "c"},
        {"dir/", ""},
        {"", ""},
        {"a\\b/c.d", "c.d"},
    };
    for (const StringCase& c : cases)
        EXPECT_EQ(getFileName(c.in), c.out) << c.in;
}

TEST(PathHelpers, ExtensionTable) {
    // The cut is at the last dot of the whole text, even one in a directory name, so "dir.d/file"
    // gives "d/file".
    const StringCase cases[] = {
        {"font.XML", "xml"},      {"noext", ""}, {"ends.", ""},         {"a.tar.GZ", "gz"},
        {"dir.d/file", "d/file"}, {"", ""},      {".hidden", "hidden"},
    };
    for (const StringCase& c : cases)
        EXPECT_EQ(getExtension(c.in), c.out) << c.in;
}

TEST(PathHelpers, RemoveExtensionTable) {
    const StringCase cases[] = {
        {"a.b.c", "a.b"}, {"noext", "noext"}, {"dir.d/file", "dir"},
        {"x.", "x"},      {"", ""},           {"Tex.TGA", "Tex"},
    };
    for (const StringCase& c : cases)
        EXPECT_EQ(removeExtension(c.in), c.out) << c.in;
}

TEST(PathHelpers, BasePathTable) {
    // The result ends at the slash before the first "data/"; that slash must be a forward one, so
    // "C:\\g\\data/a.tga" gives "".
    const StringCase cases[] = {
        {"/home/u/game/data/textures/a.tga", "/home/u/game/"},
        {"game/data/x/data/y", "game/"},
        {"/data/a", "/"},
        {"data/a.tga", ""},
        {"C:\\g\\data/a.tga", ""},
        {"/home/u/database/a", ""},
        {"", ""},
    };
    for (const StringCase& c : cases)
        EXPECT_EQ(getBasePath(c.in), c.out) << c.in;
}

TEST(PathHelpers, NormalizeDirectoryTable) {
    const StringCase cases[] = {
        {"", ""},
        {"C:\\games\\uw1", "C:/games/uw1/"},
        {"C:\\games\\uw1\\", "C:/games/uw1/"},
        {"a/b/", "a/b/"},
        {"a", "a/"},
        {"\\", "/"},
        {"x y\\z", "x y/z/"},
    };
    for (const StringCase& c : cases)
        EXPECT_EQ(normalizeDirectory(c.in), c.out) << c.in;
}

TEST(ParseColor, FormsAndResults) {
    // A missing component repeats the last one given: "rgb(5,6)" becomes 5, 6, 6. Numbers aren't
    // clamped.
    const struct {
        const char* text;
        bool ok;
        Color out;
    } cases[] = {
        {"rgb(10, 20, 30)", true, Color(10, 20, 30, 255)},
        {"rgb(1,2,3", true, Color(1, 2, 3, 255)},
        {"rgb(10)", true, Color(10, 10, 10, 255)},
        {"rgb(5,6)", true, Color(5, 6, 6, 255)},
        {"rgb(300,-4,x)", true, Color(300, -4, 0, 255)},
        {"rgb(", true, Color(0, 0, 0, 255)},
        {"RGB(1,2,3)", false, Color(7, 7, 7, 7)},
        {"rgb", false, Color(7, 7, 7, 7)},
        {"", false, Color(7, 7, 7, 7)},
        {" rgb(1,2,3)", false, Color(7, 7, 7, 7)},
    };
    for (const auto& c : cases) {
        // Starting from 7s shows that a refused text leaves the colour untouched.
        Color out(7, 7, 7, 7);
        EXPECT_EQ(parseColor(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
}

} // namespace
