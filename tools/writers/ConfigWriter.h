// "config.cfg": whitespace-separated tokens; a token starting with '*' that
// names a key takes the next token as its value, every other token is
// skipped, so plain words serve as comments as long as none starts with '*'.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace datagen {

struct ConfigFile {
    std::vector<std::string> commentLines;
    // key without its star, value as written (quote path values yourself)
    std::vector<std::pair<std::string, std::string>> settings;
};

std::string configText(const ConfigFile& config);

} // namespace datagen
