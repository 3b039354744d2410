/*
 * Converts numbers to and from text, cuts path strings into parts and reads a colour written as
 * text. The functions work on copies and leave their arguments alone, except for the colour that
 * parseColor fills. parseColor relies on stringToInt stopping at the first character that is no
 * digit.
 */
#include "core/StringUtils.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/Color.h"

// Leading whitespace is skipped and trailing text ignored: "12px" gives 12, and text without a
// number gives 0.
int stringToInt(const std::string& s) {
    // atoi's result for every number that fits; out-of-range text clamps
    // instead of being undefined.
    long v = std::strtol(s.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return (int)v;
}

// Other bytes pass unchanged whatever the locale, so UTF-8 sequences survive.
std::string toLower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return out;
}

std::string intToString(int v) {
    // The digits "%i" gives, without a format to parse.
    char buffer[16];
    // The longest result, "-2147483648", has 11 characters, so this cannot fail. No terminator is
    // written; end.ptr marks the length.
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof(buffer), v);
    return std::string(buffer, end.ptr);
}

std::string floatToString(float v) {
    static char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "%.4f", (double)v);
    return buffer;
}

// A path that ends in a separator gives an empty name.
std::string getFileName(const std::string& path) {
    size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string getExtension(const std::string& path) {
    size_t p = path.rfind('.');
    return p == std::string::npos ? std::string() : toLower(path.substr(p + 1));
}

std::string removeExtension(const std::string& path) {
    size_t p = path.rfind('.');
    return p == std::string::npos ? path : path.substr(0, p);
}

// "C:/game/data/a.txt" gives "C:/game/". Backslashes do not match, so such a path needs
// normalizeDirectory or the like first.
std::string getBasePath(const std::string& path) {
    size_t p = path.find("/data/");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string normalizeDirectory(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\')
            c = '/';
    if (!out.empty() && out.back() != '/')
        out += '/';
    return out;
}

bool parseColor(const std::string& text, Color& out) {
    if (text.compare(0, 4, "rgb(") != 0)
        return false;
    // For "rgb(1,2,3)" rest goes from "1,2,3)" to "2,3)" to "3)", and each number ends at the
    // comma or bracket. The values are stored on the 0 to 255 scale without a range check.
    std::string rest = text.substr(4);
    int r = stringToInt(rest);
    size_t comma = rest.find(',');
    if (comma != std::string::npos)
        rest = rest.substr(comma + 1);
    int g = stringToInt(rest);
    comma = rest.find(',');
    if (comma != std::string::npos)
        rest = rest.substr(comma + 1);
    int b = stringToInt(rest);
    out.r = (float)r;
    out.g = (float)g;
    out.b = (float)b;
    out.a = 255.0f;
    return true;
}
