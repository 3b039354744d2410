// Checks that expected lines (log lines, say) appear in order, with any other
// lines between them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

inline ::testing::AssertionResult inOrder(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& wanted) {
    size_t at = 0;
    for (const std::string& w : wanted) {
        while (at < lines.size() && lines[at] != w)
            ++at;
        if (at == lines.size()) {
            std::string all;
            for (const std::string& l : lines)
                all += "  " + l + "\n";
            return ::testing::AssertionFailure() << "missing or out of order: \"" << w << "\" in\n" << all;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
