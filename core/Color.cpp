/*
 * Formats a colour's channels through floatToString, alpha last, for display as text.
 */
#include "core/Color.h"

#include "core/StringUtils.h"

std::string Color::toString() const {
    return "(" + floatToString(r) + ", " + floatToString(g) + ", " + floatToString(b) + ", " +
           floatToString(a) + ")";
}
