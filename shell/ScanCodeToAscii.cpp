/*
 * Turns a combined code into a character by table look-up. The low ten bits pick the entry and the
 * shift bits pick the table; both tables are filled once, on the first call, and are only read
 * afterwards.
 */
#include "shell/ScanCodeToAscii.h"

#include "shell/ButtonCode.h"
#include "shell/ButtonModifier.h"

namespace {

struct CharacterTables {
    char plain[KEY_CODE_COUNT] = {};
    char shifted[KEY_CODE_COUNT] = {};

    // Fills consecutive codes from first until plainChars ends, so shiftedChars must be at least
    // as long. For run(2, ...), i = 1 gives code 3 the characters '2' and '@'. Codes that no call
    // covers keep the 0 of the initialisers.
    void run(int first, const char* plainChars, const char* shiftedChars) {
        for (int i = 0; plainChars[i]; ++i) {
            plain[first + i] = plainChars[i];
            shifted[first + i] = shiftedChars[i];
        }
    }
    void both(int code, char c) { plain[code] = shifted[code] = c; }

    CharacterTables() {
        run(2, "1234567890-=", "!@#$%^&*()_+");
        both(15, '\t');
        run(16, "qwertyuiop[]", "QWERTYUIOP{}");
        both(28, '\n');
        run(30, "asdfghjkl;'`", "ASDFGHJKL:\"~");
        run(43, "\\zxcvbnm,./", "|ZXCVBNM<>?");
        both(55, '*');
        both(57, ' ');
        run(71, "789-456+1230.", "789-456+1230.");
        run(86, "<", ">");
        run(115, "/", "?");
        both(126, '.');
        both(141, '=');
        both(145, '@');
        both(146, ':');
        both(147, '_');
        both(156, '\n');
        both(179, ',');
        both(181, '/');
    }
};

} // namespace

char scanCodeToAscii(u16 combinedCode) {
    static const CharacterTables tables;
    const unsigned key = combinedCode & 0x3FF;
    // The tables cover key codes only; a larger low part reads nothing.
    if (key >= KEY_CODE_COUNT)
        return 0;
    const bool shift = (combinedCode & (MODIFIER_LSHIFT | MODIFIER_RSHIFT)) != 0;
    return shift ? tables.shifted[key] : tables.plain[key];
}
