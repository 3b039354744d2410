// Source text of a shader after preprocessing, and the error list that every
// stage of assembly appends to.
#pragma once

#include <cctype>
#include <string>

namespace zolt::d3dx::shader {

constexpr int MAX_ERRORS = 50;

// A string of nothing but white space gives an empty one. The cast to unsigned char matters:
// isspace is undefined for most negative values.
inline std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

inline std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

inline bool isIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
inline bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Name and text are owned copies, so a line stays valid after its include file is closed.
struct SourceLine {
    std::string file;
    int line = 0;
    std::string text;
};

class Diagnostics {
  public:
    void error(const std::string& file, int line, const std::string& message) {
        // Counting goes on past the limit while text_ stops growing: error 50 is written with a
        // closing note, error 51 only raises count_. full() is true from the 50th on, which ends
        // the preprocessor's loop.
        ++count_;
        if (count_ > MAX_ERRORS)
            return;
        text_ += file + "(" + std::to_string(line) + "): error: " + message + "\n";
        if (count_ == MAX_ERRORS)
            text_ += file + "(" + std::to_string(line) + "): error: too many errors, stopping\n";
    }
    int count() const { return count_; }
    bool full() const { return count_ >= MAX_ERRORS; }
    const std::string& text() const { return text_; }

  private:
    int count_ = 0;
    std::string text_;
};

} // namespace zolt::d3dx::shader
