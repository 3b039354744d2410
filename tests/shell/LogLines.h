// The lines of a log file's text after its first ("--** Started logging"),
// each without its CR LF.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> logLinesAfterFirst(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    if (!out.empty())
        out.erase(out.begin());
    return out;
}
