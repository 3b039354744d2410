/*
 * Renders the comment lines, a blank line if there were any, then one starred key and its value
 * per line.
 */
#include "writers/ConfigWriter.h"

#include <stdexcept>

namespace datagen {

std::string configText(const ConfigFile& config) {
    std::string out;
    for (const auto& line : config.commentLines) {
        // a word starting with '*' would be taken for a key
        if (line.find('*') != std::string::npos)
            throw std::invalid_argument("star in a config comment");
        out += line + "\n";
    }
    if (!config.commentLines.empty())
        out += "\n";
    for (const auto& [key, value] : config.settings) {
        // With an empty value, the reader would take the next setting's key token as the value.
        if (key.empty() || value.empty())
            throw std::invalid_argument("empty config key or value");
        out += "*" + key + " " + value + "\n";
    }
    return out;
}

} // namespace datagen
