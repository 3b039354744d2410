/*
 * Turns the text of one shader operand into tokens for the version held in v_. The destination and
 * source readers first strip what surrounds the register (mask, swizzle, sign, modifier), then
 * hand the bare name to a shared register parser, which checks it against the version's register
 * counts and resolves an index in brackets. Tokens are appended only after every check has passed,
 * so a failed operand leaves the output vector as it was. Failures are reported through fail() and
 * a false return.
 */
#include "ShaderOperands.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace zolt::d3dx::shader {

std::string OperandReader::versionName() const {
    std::string s = v_.pixel ? "ps_" : "vs_";
    // 2.1 is written 2_x, so n() == 21 prints as "ps_2_x" and 30 as "ps_3_0".
    s += std::to_string(v_.major) + "_" + (v_.n() == 21 ? std::string("x") : std::to_string(v_.minor));
    return s;
}

// Register name and number: r0, c[a0.x + 4], oPos, oD1, s2, ...
bool OperandReader::parseRegister(const std::string& text, Register& r) {
    // The leading letters select the type and the rest must be a number, an index or nothing. Some
    // names, such as s, i, b, p and aL, are accepted here for either shader kind; the count check
    // further down rejects them where the version lacks them, as with s0 in vs_2_0. Relative
    // addressing is only ever switched on, so r has to be a fresh Register.
    size_t i = 0;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
        ++i;
    const std::string name = lower(text.substr(0, i));
    bool numbered = true;
    if (name == "r")
        r.type = REG_TEMP;
    else if (name == "v")
        r.type = REG_INPUT;
    else if (name == "c")
        r.type = REG_CONST;
    else if (name == "a" && !v_.pixel)
        r.type = REG_ADDR;
    else if (name == "t" && v_.pixel)
        r.type = REG_ADDR;
    else if (name == "opos" && !v_.pixel) {
        r.type = REG_RASTOUT;
        r.index = 0;
        numbered = false;
    } else if (name == "ofog" && !v_.pixel) {
        r.type = REG_RASTOUT;
        r.index = 1;
        numbered = false;
    } else if (name == "opts" && !v_.pixel) {
        r.type = REG_RASTOUT;
        r.index = 2;
        numbered = false;
    } else if (name == "od" && !v_.pixel)
        r.type = REG_ATTROUT;
    else if (name == "ot" && !v_.pixel && v_.n() < 30)
        r.type = REG_OUTPUT;
    else if (name == "o" && !v_.pixel && v_.n() >= 30)
        r.type = REG_OUTPUT;
    else if (name == "i")
        r.type = REG_CONSTINT;
    else if (name == "oc" && v_.pixel)
        r.type = REG_COLOROUT;
    else if (name == "odepth" && v_.pixel) {
        r.type = REG_DEPTHOUT;
        r.index = 0;
        numbered = false;
    } else if (name == "s")
        r.type = REG_SAMPLER;
    else if (name == "b")
        r.type = REG_CONSTBOOL;
    else if (name == "al") {
        r.type = REG_LOOP;
        r.index = 0;
        numbered = false;
    } else if (name == "vpos" && v_.pixel) {
        r.type = REG_MISC;
        r.index = 0;
        numbered = false;
    } else if (name == "vface" && v_.pixel) {
        r.type = REG_MISC;
        r.index = 1;
        numbered = false;
    } else if (name == "l")
        r.type = REG_LABEL;
    else if (name == "p")
        r.type = REG_PREDICATE;
    else {
        fail("unknown register '" + text + "' in " + versionName());
        return false;
    }

    uint32_t index = 0;
    bool haveIndex = false;
    if (numbered) {
        size_t j = i;
        // At most five digits are read, which keeps index far from overflow. A sixth is left over
        // and fails the end-of-text check below, so c100000 is a bad register.
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && j - i < 5) {
            index = index * 10 + static_cast<uint32_t>(text[j] - '0');
            ++j;
        }
        haveIndex = j > i;
        i = j;
        if (i < text.size() && text[i] == '[') {
            const size_t close = text.find(']', i);
            if (close == std::string::npos || close + 1 != text.size()) {
                fail("bad register index in '" + text + "'");
                return false;
            }
            // relativeIndex adds to the number already read: c4[a0.x + 2] gives index 6, and
            // c[a0.x] gives 0.
            if (!relativeIndex(text.substr(i + 1, close - i - 1), r, index))
                return false;
            haveIndex = true;
            i = close + 1;
        }
        if (!haveIndex || i != text.size()) {
            fail("bad register '" + text + "'");
            return false;
        }
        r.index = index;
    } else if (i != text.size()) {
        fail("bad register '" + text + "'");
        return false;
    }

    const uint32_t count = registerCount(v_, r.type);
    if (count == 0) {
        fail("register '" + text + "' does not exist in " + versionName());
        return false;
    }
    if (r.index >= count && !r.relative) {
        fail("register '" + text + "' is out of range for " + versionName() + " (" + std::to_string(count) +
             ")");
        return false;
    }
    // c# can be indexed wherever the version has an address register to do it with, v# and o# only
    // from 3_0. Testing this before the base range gives a type that cannot be indexed the more
    // useful message.
    if (r.relative && r.type != REG_CONST && !(r.type == REG_INPUT && v_.n() >= 30) &&
        !(r.type == REG_OUTPUT && v_.n() >= 30)) {
        fail("register '" + text + "' cannot be indexed");
        return false;
    }
    // Only the constant part can be checked, since the address register is known at run time:
    // c[a0.x + 300] fails in a vertex shader, whose limit is 256.
    if (r.relative && r.index >= count) {
        fail("register '" + text + "' base is out of range");
        return false;
    }
    return true;
}

// "a0.x + 5", "5 + a0.x", "aL", "a0.x"
bool OperandReader::relativeIndex(const std::string& inner, Register& r, uint32_t& index) {
    size_t start = 0;
    bool haveAddress = false;
    // Runs one step past the last character so that the end closes the final term just as a '+'
    // does. Numbers add up, so "a0.x + 2 + 3" contributes 5. An empty text or a trailing '+' gives
    // an empty term and fails.
    for (size_t k = 0; k <= inner.size(); ++k) {
        if (k != inner.size() && inner[k] != '+')
            continue;
        const std::string term = lower(trim(inner.substr(start, k - start)));
        start = k + 1;
        if (term.empty()) {
            fail("empty term in register index");
            return false;
        }
        if (std::isdigit(static_cast<unsigned char>(term[0]))) {
            uint32_t offset = 0;
            for (char c : term) {
                // Checked before the multiplication, so one offset cannot exceed 1000009 and fits
                // 32 bits; the real limit is applied in parseRegister.
                if (!std::isdigit(static_cast<unsigned char>(c)) || offset > 100000) {
                    fail("bad offset '" + term + "' in register index");
                    return false;
                }
                offset = offset * 10 + static_cast<uint32_t>(c - '0');
            }
            index += offset;
        } else if (!haveAddress && (term == "al" || (!v_.pixel && term.rfind("a0", 0) == 0))) {
            haveAddress = true;
            r.relative = true;
            r.relType = term == "al" ? REG_LOOP : REG_ADDR;
            // A bare a0 means a0.x, and aL has no component of its own.
            r.relComponent = 0;
            if (term != "al" && term != "a0") {
                static const char* const COMPS[] = {"a0.x", "a0.y", "a0.z", "a0.w"};
                bool found = false;
                for (uint32_t c = 0; c < 4; ++c)
                    if (term == COMPS[c]) {
                        r.relComponent = c;
                        found = true;
                    }
                if (!found) {
                    fail("bad address register '" + term + "'");
                    return false;
                }
            }
            if (r.relType == REG_LOOP && registerCount(v_, REG_LOOP) == 0) {
                fail("aL does not exist in " + versionName());
                return false;
            }
        } else {
            fail("bad term '" + term + "' in register index");
            return false;
        }
    }
    // Without this, c[5] would pass as a plain c5.
    if (!haveAddress) {
        fail("register index needs an address register");
        return false;
    }
    return true;
}

// `kill`: texkill names the register it tests in the destination slot.
bool OperandReader::destination(const std::string& text, uint32_t resultMod, uint32_t shift, bool kill,
                                std::vector<uint32_t>& out) {
    std::string reg = text;
    // Without a mask all four components are written.
    uint32_t mask = 0xF;
    const size_t dot = text.find('.');
    if (dot != std::string::npos) {
        reg = text.substr(0, dot);
        if (!writeMask(text.substr(dot + 1), mask)) {
            fail("bad write mask in '" + text + "'");
            return false;
        }
    }
    Register r;
    if (!parseRegister(trim(reg), r))
        return false;
    // parseRegister lets o[aL] through in vs_3_0, but the token built below has no relative bit
    // and no address token, so it has to stop here.
    if (r.relative) {
        fail("indexed destination '" + text + "' is not supported");
        return false;
    }
    // t# is written by the texture instructions of ps_1_x only; a0 by mov/mova.
    const bool writable = r.type == REG_TEMP || isOutputType(v_, r.type) || r.type == REG_PREDICATE ||
                          (r.type == REG_ADDR && (!v_.pixel || v_.n() < 20 || kill));
    // Constants, inputs and samplers end here. For t# from ps_2_0 on, only `kill` opens the way,
    // because texkill reads the register it names in this slot.
    if (!writable) {
        fail("register '" + reg + "' cannot be written");
        return false;
    }
    // Bits 16 to 19 hold the mask, 20 to 23 the result modifier and 24 to 27 the shift: r1.xy has
    // index 1 and adds 0x30000 for its mask. The shift is cut to four bits, so minus one is stored
    // as 0xF. resultMod is not cut and must stay below 16, or it runs into the shift.
    out.push_back(0x80000000u | (r.index & 0x7FFu) | typeBits(r.type) | (mask << 16) | (resultMod << 20) |
                  ((shift & 0xFu) << 24));
    return true;
}

// Letters must come in component order without repeats: "xz" gives 5, while "zx" and "xx" fail.
// The two letter sets share positions, so "xg" passes as "xy". On failure mask may already be
// changed.
bool OperandReader::writeMask(const std::string& m, uint32_t& mask) {
    static const char XYZW[] = "xyzw";
    static const char RGBA[] = "rgba";
    if (m.empty() || m.size() > 4)
        return false;
    mask = 0;
    int last = -1;
    for (char c : m) {
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char* p = std::strchr(XYZW, l);
        int k = p ? static_cast<int>(p - XYZW) : -1;
        if (k < 0) {
            p = std::strchr(RGBA, l);
            k = p ? static_cast<int>(p - RGBA) : -1;
        }
        // strchr also finds the terminating zero, so a zero character would count as component 4
        // without the last test.
        if (k < 0 || k <= last || l == '\0')
            return false;
        mask |= 1u << k;
        last = k;
    }
    return true;
}

// Unlike a write mask, letters may repeat and come in any order. A short swizzle repeats its last
// letter: "xy" is read as xyyy and packs to 0x54, "w" to 0xFF.
bool OperandReader::swizzle(const std::string& s, uint32_t& out) {
    if (s.empty() || s.size() > 4)
        return false;
    uint32_t comps[4];
    for (size_t k = 0; k < 4; ++k) {
        const char c =
            static_cast<char>(std::tolower(static_cast<unsigned char>(s[std::min(k, s.size() - 1)])));
        switch (c) {
        case 'x':
        case 'r':
            comps[k] = 0;
            break;
        case 'y':
        case 'g':
            comps[k] = 1;
            break;
        case 'z':
        case 'b':
            comps[k] = 2;
            break;
        case 'w':
        case 'a':
            comps[k] = 3;
            break;
        default:
            return false;
        }
    }
    out = comps[0] | (comps[1] << 2) | (comps[2] << 4) | (comps[3] << 6);
    return true;
}

// Works from the outside in: prefix, then swizzle, then the '_' modifier, and the register last.
// `predicate` means that the caller accepts nothing but p0 here.
bool OperandReader::source(const std::string& input, std::vector<uint32_t>& out, bool predicate) {
    std::string s = trim(input);
    bool negate = false, logicalNot = false, complement = false;
    // One prefix at most is taken. A second one, as in "-!p0", stays in the text and fails as an
    // unknown register.
    if (!s.empty() && s[0] == '-') {
        negate = true;
        s = trim(s.substr(1));
    } else if (!s.empty() && s[0] == '!') {
        logicalNot = true;
        s = trim(s.substr(1));
    } else if (s.size() > 2 && s[0] == '1' && trim(s.substr(1)).rfind('-', 0) == 0) {
        complement = true;
        s = trim(trim(s.substr(1)).substr(1));
    }
    uint32_t swz = 0xE4; // .xyzw
    // The swizzle follows the last '.' outside an index bracket.
    const size_t bracket = s.rfind(']');
    const size_t dot = s.rfind('.');
    // In c[a0.x + 4] the last dot belongs to the index and must stay; in c[a0.x + 4].y it starts
    // the swizzle. The swizzle has to go before the search for '_', or r0_bx2.x would yield the
    // modifier "bx2.x".
    if (dot != std::string::npos && (bracket == std::string::npos || dot > bracket)) {
        if (!swizzle(s.substr(dot + 1), swz)) {
            fail("bad swizzle in '" + input + "'");
            return false;
        }
        s = s.substr(0, dot);
    }
    // The token has room for one modifier code, so negated forms of _bias, _bx2, _x2 and _abs have
    // codes of their own: r0_bx2 is 4 and -r0_bx2 is 5.
    uint32_t mod = 0;
    const size_t us = s.find('_');
    if (us != std::string::npos) {
        const std::string m = lower(s.substr(us + 1));
        s = s.substr(0, us);
        const bool ps1 = v_.pixel && v_.n() < 20;
        if (m == "bias" && ps1)
            mod = negate ? 3 : 2;
        else if (m == "bx2" && ps1)
            mod = negate ? 5 : 4;
        else if (m == "x2" && ps1)
            mod = negate ? 8 : 7;
        else if ((m == "dz" || m == "db") && v_.pixel && v_.n() == 14)
            mod = 9;
        else if ((m == "dw" || m == "da") && v_.pixel && v_.n() == 14)
            mod = 10;
        else if (m == "abs" && v_.n() >= 21)
            mod = negate ? 12 : 11;
        else {
            fail("unknown or unavailable source modifier '_" + m + "' in '" + input + "'");
            return false;
        }
    }
    if (complement) {
        if (!(v_.pixel && v_.n() < 20) || mod || negate) {
            fail("'1 - x' needs ps_1_x and no other modifier: '" + input + "'");
            return false;
        }
        mod = 6;
    }
    if (logicalNot) {
        if (mod) {
            fail("'!' takes no other modifier: '" + input + "'");
            return false;
        }
        mod = 13;
    }
    // Plain negation applies only when no other code was chosen; -r0 becomes 1.
    if (negate && mod == 0)
        mod = 1;

    Register r;
    if (!parseRegister(s, r))
        return false;
    if (isOutputType(v_, r.type)) {
        fail("output register '" + s + "' cannot be read");
        return false;
    }
    if (predicate && r.type != REG_PREDICATE) {
        fail("a predicate must be p0: '" + input + "'");
        return false;
    }
    // Can only be tested now, because the register type was unknown when the '!' was read.
    if (logicalNot && r.type != REG_PREDICATE && r.type != REG_CONSTBOOL) {
        fail("'!' applies to b# and p0 only: '" + input + "'");
        return false;
    }
    // The 11 index bits lose nothing: the largest count, 2048 labels, ends at index 0x7FF. Bit 13
    // marks relative addressing.
    out.push_back(0x80000000u | (r.index & 0x7FFu) | typeBits(r.type) | (r.relative ? 1u << 13 : 0) |
                  (swz << 16) | (mod << 24));
    // From version 2 on the address register follows in a token of its own, so an indexed operand
    // adds two tokens and not one. Its component fills all four swizzle places: a0.y gives 0x55.
    if (r.relative && v_.major >= 2) {
        const uint32_t c = r.relComponent;
        out.push_back(0x80000000u | typeBits(r.relType) | ((c | (c << 2) | (c << 4) | (c << 6)) << 16));
    }
    return true;
}

} // namespace zolt::d3dx::shader
