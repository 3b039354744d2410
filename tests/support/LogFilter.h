// Captured log lines without the file database's lines about building
// itself, which come and go with the folders a test sets up.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

inline bool isFileDatabaseLine(const std::string& line) {
    return line == "Initializing file database" || line.rfind("getting files from path: ", 0) == 0 ||
           line.rfind("WARNING: Failed to find directory ", 0) == 0;
}

inline std::vector<std::string> withoutFileDatabaseLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (!isFileDatabaseLine(line))
            out.push_back(line);
    return out;
}

} // namespace testsupport
