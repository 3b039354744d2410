// String and path helpers: by value, never fail, no state.
#pragma once

#include <string>

struct Color;

int stringToInt(const std::string& s);                   // atoi, clamped to the int range
std::string toLower(const std::string& s);               // 'A'..'Z' only
std::string intToString(int v);                          // "%i"
std::string floatToString(float v);                      // "%.4f"
std::string getFileName(const std::string& path);        // after the last '/' or '\'
std::string getExtension(const std::string& path);       // lower case, after the last '.', no dot
std::string removeExtension(const std::string& path);    // before the last '.'
std::string getBasePath(const std::string& path);        // prefix before the first "/data/", with its '/'
std::string normalizeDirectory(const std::string& path); // '\' to '/', trailing '/' unless empty
// "rgb(" R "," G "," B ")" into (R, G, B, 255); false, out unchanged, without the prefix.
bool parseColor(const std::string& text, Color& out);
