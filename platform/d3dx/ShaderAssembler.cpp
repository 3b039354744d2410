// Shader assembly: a small preprocessor (#include through the caller's
// handler, object-like #define, #ifdef/#ifndef/#if/#else/#endif) and an
// assembler for the vs/ps 1_1 .. 3_0 instruction sets that checks each
// instruction, register and modifier against the version and emits the
// Direct3D 9 token stream. Nothing binds these shaders; the checks exist so
// that a faulty shader file fails here, with a line number, as it would on
// the platform.
#include "ShaderAssembler.h"

#include "Buffer.h"
#include "d3dx9.h"

#include <cctype>
#include <cstring>
#include <map>
#include <new>
#include <set>

namespace zolt::d3dx {

namespace {

constexpr int MAX_INCLUDE_DEPTH = 16;
constexpr int MAX_ERRORS = 50;
constexpr size_t MAX_EXPANDED_LINE = 65536;
constexpr int MAX_MACRO_DEPTH = 16;

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

struct SourceLine {
    std::string file;
    int line = 0;
    std::string text;
};

class Diagnostics {
  public:
    void error(const std::string& file, int line, const std::string& message) {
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

// --- preprocessor -------------------------------------------------------------

class Preprocessor {
  public:
    Preprocessor(ID3DXInclude* include, Diagnostics& diag) : include_(include), diag_(diag) {}

    void define(const std::string& name, const std::string& value) { macros_[name] = value; }

    void run(const char* text, size_t length, const std::string& file, const void* parent, int depth) {
        struct Conditional {
            bool active;
            bool parentActive;
            bool taken;
            bool seenElse;
        };
        std::vector<Conditional> conditions;
        bool inBlockComment = false;
        size_t pos = 0;
        int lineNo = 0;
        while (pos < length && !diag_.full()) {
            size_t end = pos;
            while (end < length && text[end] != '\n' && text[end] != '\0')
                ++end;
            std::string raw(text + pos, end - pos);
            const bool atNul = end < length && text[end] == '\0';
            pos = end + 1;
            ++lineNo;
            const std::string stripped = stripComments(raw, inBlockComment);
            const bool active = conditions.empty() || conditions.back().active;
            const std::string t = trim(stripped);
            if (!t.empty() && t[0] == '#') {
                directive(t.substr(1), file, lineNo, parent, depth, active, conditions);
            } else if (active && !t.empty()) {
                std::string expanded;
                if (expand(t, expanded, 0, file, lineNo))
                    lines.push_back({file, lineNo, expanded});
            }
            if (atNul)
                break;
        }
        if (!conditions.empty())
            diag_.error(file, lineNo, "missing #endif");
    }

    std::vector<SourceLine> lines;

  private:
    template <typename Conditions>
    void directive(const std::string& body, const std::string& file, int line, const void* parent, int depth,
                   bool active, Conditions& conditions) {
        std::string rest = trim(body);
        size_t n = 0;
        while (n < rest.size() && isIdentChar(rest[n]))
            ++n;
        const std::string word = rest.substr(0, n);
        rest = trim(rest.substr(n));

        if (word == "ifdef" || word == "ifndef" || word == "if") {
            bool value = false;
            if (word == "if")
                value = evaluate(rest, file, line);
            else
                value = (macros_.count(identifier(rest)) != 0) == (word == "ifdef");
            conditions.push_back({active && value, active, value, false});
            return;
        }
        if (word == "else") {
            if (conditions.empty() || conditions.back().seenElse) {
                diag_.error(file, line, "#else without #if");
                return;
            }
            auto& c = conditions.back();
            c.seenElse = true;
            c.active = c.parentActive && !c.taken;
            c.taken = true;
            return;
        }
        if (word == "endif") {
            if (conditions.empty())
                diag_.error(file, line, "#endif without #if");
            else
                conditions.pop_back();
            return;
        }
        if (!active)
            return;
        if (word == "include") {
            include(rest, file, line, parent, depth);
        } else if (word == "define") {
            const std::string name = identifier(rest);
            if (name.empty()) {
                diag_.error(file, line, "#define needs a name");
                return;
            }
            const std::string value = rest.substr(name.size());
            if (!value.empty() && value[0] == '(') {
                diag_.error(file, line, "macros with arguments are not supported");
                return;
            }
            macros_[name] = trim(value);
        } else if (word == "undef") {
            macros_.erase(identifier(rest));
        } else if (word == "error") {
            diag_.error(file, line, "#error " + rest);
        } else if (word == "pragma") {
            // Nothing here depends on a pragma.
        } else {
            diag_.error(file, line, "unknown preprocessor directive '#" + word + "'");
        }
    }

    static std::string identifier(const std::string& s) {
        size_t n = 0;
        if (!s.empty() && isIdentStart(s[0]))
            while (n < s.size() && isIdentChar(s[n]))
                ++n;
        return s.substr(0, n);
    }

    bool evaluate(const std::string& expr, const std::string& file, int line) {
        std::string e = trim(expr);
        if (e.rfind("defined", 0) == 0) {
            std::string inner = trim(e.substr(7));
            if (!inner.empty() && inner[0] == '(' && inner.back() == ')')
                inner = trim(inner.substr(1, inner.size() - 2));
            return macros_.count(inner) != 0;
        }
        std::string value;
        if (!expand(e, value, 0, file, line))
            return false;
        value = trim(value);
        char* endp = nullptr;
        const long v = std::strtol(value.c_str(), &endp, 0);
        if (value.empty() || !endp || *endp != '\0') {
            diag_.error(file, line, "#if needs an integer: '" + e + "'");
            return false;
        }
        return v != 0;
    }

    void include(const std::string& arg, const std::string& file, int line, const void* parent, int depth) {
        if (arg.size() < 2 || !((arg[0] == '"' && arg.find('"', 1) != std::string::npos) ||
                                (arg[0] == '<' && arg.find('>', 1) != std::string::npos))) {
            diag_.error(file, line, "#include needs a \"name\" or <name>");
            return;
        }
        const char close = arg[0] == '"' ? '"' : '>';
        const std::string name = arg.substr(1, arg.find(close, 1) - 1);
        if (depth >= MAX_INCLUDE_DEPTH) {
            diag_.error(file, line, "#include nested too deeply at '" + name + "'");
            return;
        }
        LPCVOID data = nullptr;
        UINT bytes = 0;
        if (!include_ || FAILED(include_->Open(arg[0] == '"' ? D3DXINC_LOCAL : D3DXINC_SYSTEM, name.c_str(),
                                               parent, &data, &bytes))) {
            diag_.error(file, line, "cannot open include file '" + name + "'");
            return;
        }
        if (data || bytes == 0)
            run(static_cast<const char*>(data), data ? bytes : 0, name, data, depth + 1);
        include_->Close(data);
    }

    bool expand(const std::string& in, std::string& out, int depth, const std::string& file, int line) {
        if (depth > MAX_MACRO_DEPTH) {
            diag_.error(file, line, "macro expansion nested too deeply");
            return false;
        }
        out.clear();
        size_t i = 0;
        while (i < in.size()) {
            if (isIdentStart(in[i]) && (i == 0 || !isIdentChar(in[i - 1]))) {
                size_t j = i;
                while (j < in.size() && isIdentChar(in[j]))
                    ++j;
                const std::string word = in.substr(i, j - i);
                auto it = macros_.find(word);
                if (it != macros_.end() && !expanding_.count(word)) {
                    expanding_.insert(word);
                    std::string sub;
                    const bool ok = expand(it->second, sub, depth + 1, file, line);
                    expanding_.erase(word);
                    if (!ok)
                        return false;
                    out += sub;
                } else {
                    out += word;
                }
                i = j;
            } else {
                out += in[i++];
            }
            if (out.size() > MAX_EXPANDED_LINE) {
                diag_.error(file, line, "macro expansion too long");
                return false;
            }
        }
        return true;
    }

    static std::string stripComments(const std::string& raw, bool& inBlock) {
        std::string out;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (inBlock) {
                if (raw[i] == '*' && i + 1 < raw.size() && raw[i + 1] == '/') {
                    inBlock = false;
                    ++i;
                }
                continue;
            }
            if (raw[i] == '/' && i + 1 < raw.size() && raw[i + 1] == '*') {
                inBlock = true;
                ++i;
                out += ' ';
                continue;
            }
            if (raw[i] == ';' || (raw[i] == '/' && i + 1 < raw.size() && raw[i + 1] == '/'))
                break;
            out += raw[i] == '\r' ? ' ' : raw[i];
        }
        return out;
    }

    ID3DXInclude* include_;
    Diagnostics& diag_;
    std::map<std::string, std::string> macros_;
    std::set<std::string> expanding_;
};

// --- instruction set ------------------------------------------------------------

// Register types of the token format.
enum RegType : uint32_t {
    REG_TEMP = 0,
    REG_INPUT = 1,
    REG_CONST = 2,
    REG_ADDR = 3, // a0 in vertex shaders, t# in pixel shaders
    REG_RASTOUT = 4,
    REG_ATTROUT = 5,
    REG_OUTPUT = 6, // oT# before vs_3_0, o# in vs_3_0
    REG_CONSTINT = 7,
    REG_COLOROUT = 8,
    REG_DEPTHOUT = 9,
    REG_SAMPLER = 10,
    REG_CONSTBOOL = 14,
    REG_LOOP = 15,
    REG_MISC = 17,
    REG_LABEL = 18,
    REG_PREDICATE = 19,
};

constexpr uint16_t OP_DCL = 31;
constexpr uint16_t OP_DEFB = 47;
constexpr uint16_t OP_DEFI = 48;
constexpr uint16_t OP_TEX = 66;
constexpr uint16_t OP_DEF = 81;
constexpr uint16_t OP_SINCOS = 37;
constexpr uint32_t END_TOKEN = 0x0000FFFF;

struct Version {
    bool pixel = false;
    int major = 0;
    int minor = 0; // 2_x is 2.1
    int n() const { return major * 10 + minor; }
};

// Versions as major * 10 + minor (2_x = 21); 0 = not in that shader type.
struct OpInfo {
    const char* name;
    uint16_t opcode;
    uint8_t control; // texldp / texldb
    uint8_t dst;
    uint8_t src;
    uint8_t vsMin, vsMax, psMin, psMax;
    bool comparison; // ifc, breakc, setp take _gt, _eq, ...
};

constexpr OpInfo OPS[] = {
    {"nop", 0, 0, 0, 0, 11, 30, 11, 30, false},
    {"mov", 1, 0, 1, 1, 11, 30, 11, 30, false},
    {"add", 2, 0, 1, 2, 11, 30, 11, 30, false},
    {"sub", 3, 0, 1, 2, 11, 30, 11, 30, false},
    {"mad", 4, 0, 1, 3, 11, 30, 11, 30, false},
    {"mul", 5, 0, 1, 2, 11, 30, 11, 30, false},
    {"rcp", 6, 0, 1, 1, 11, 30, 20, 30, false},
    {"rsq", 7, 0, 1, 1, 11, 30, 20, 30, false},
    {"dp3", 8, 0, 1, 2, 11, 30, 11, 30, false},
    {"dp4", 9, 0, 1, 2, 11, 30, 12, 30, false},
    {"min", 10, 0, 1, 2, 11, 30, 20, 30, false},
    {"max", 11, 0, 1, 2, 11, 30, 20, 30, false},
    {"slt", 12, 0, 1, 2, 11, 30, 0, 0, false},
    {"sge", 13, 0, 1, 2, 11, 30, 0, 0, false},
    {"exp", 14, 0, 1, 1, 11, 30, 20, 30, false},
    {"log", 15, 0, 1, 1, 11, 30, 20, 30, false},
    {"lit", 16, 0, 1, 1, 11, 30, 0, 0, false},
    {"dst", 17, 0, 1, 2, 11, 30, 0, 0, false},
    {"lrp", 18, 0, 1, 3, 20, 30, 11, 30, false},
    {"frc", 19, 0, 1, 1, 11, 30, 20, 30, false},
    {"m4x4", 20, 0, 1, 2, 11, 30, 20, 30, false},
    {"m4x3", 21, 0, 1, 2, 11, 30, 20, 30, false},
    {"m3x4", 22, 0, 1, 2, 11, 30, 20, 30, false},
    {"m3x3", 23, 0, 1, 2, 11, 30, 20, 30, false},
    {"m3x2", 24, 0, 1, 2, 11, 30, 20, 30, false},
    {"call", 25, 0, 0, 1, 20, 30, 21, 30, false},
    {"callnz", 26, 0, 0, 2, 20, 30, 21, 30, false},
    {"loop", 27, 0, 0, 2, 20, 30, 30, 30, false},
    {"ret", 28, 0, 0, 0, 20, 30, 21, 30, false},
    {"endloop", 29, 0, 0, 0, 20, 30, 30, 30, false},
    {"label", 30, 0, 0, 1, 20, 30, 21, 30, false},
    {"pow", 32, 0, 1, 2, 20, 30, 20, 30, false},
    {"crs", 33, 0, 1, 2, 20, 30, 20, 30, false},
    {"sgn", 34, 0, 1, 3, 20, 30, 0, 0, false},
    {"abs", 35, 0, 1, 1, 20, 30, 20, 30, false},
    {"nrm", 36, 0, 1, 1, 20, 30, 20, 30, false},
    {"sincos", OP_SINCOS, 0, 1, 3, 20, 30, 20, 30, false},
    {"rep", 38, 0, 0, 1, 20, 30, 21, 30, false},
    {"endrep", 39, 0, 0, 0, 20, 30, 21, 30, false},
    {"if", 40, 0, 0, 1, 20, 30, 21, 30, false},
    {"ifc", 41, 0, 0, 2, 21, 30, 21, 30, true},
    {"else", 42, 0, 0, 0, 20, 30, 21, 30, false},
    {"endif", 43, 0, 0, 0, 20, 30, 21, 30, false},
    {"break", 44, 0, 0, 0, 21, 30, 21, 30, false},
    {"breakc", 45, 0, 0, 2, 21, 30, 21, 30, true},
    {"mova", 46, 0, 1, 1, 20, 30, 0, 0, false},
    {"texcoord", 64, 0, 1, 0, 0, 0, 11, 13, false},
    {"texcrd", 64, 0, 1, 1, 0, 0, 14, 14, false},
    {"texkill", 65, 0, 1, 0, 0, 0, 11, 30, false},
    {"tex", OP_TEX, 0, 1, 0, 0, 0, 11, 13, false},
    {"texld", OP_TEX, 0, 1, 2, 0, 0, 14, 30, false},
    {"texldp", OP_TEX, 1, 1, 2, 0, 0, 20, 30, false},
    {"texldb", OP_TEX, 2, 1, 2, 0, 0, 20, 30, false},
    {"texbem", 67, 0, 1, 1, 0, 0, 11, 13, false},
    {"texbeml", 68, 0, 1, 1, 0, 0, 11, 13, false},
    {"texreg2ar", 69, 0, 1, 1, 0, 0, 11, 13, false},
    {"texreg2gb", 70, 0, 1, 1, 0, 0, 11, 13, false},
    {"texm3x2pad", 71, 0, 1, 1, 0, 0, 11, 13, false},
    {"texm3x2tex", 72, 0, 1, 1, 0, 0, 11, 13, false},
    {"texm3x3pad", 73, 0, 1, 1, 0, 0, 11, 13, false},
    {"texm3x3tex", 74, 0, 1, 1, 0, 0, 11, 13, false},
    {"texm3x3spec", 76, 0, 1, 2, 0, 0, 11, 13, false},
    {"texm3x3vspec", 77, 0, 1, 1, 0, 0, 11, 13, false},
    {"expp", 78, 0, 1, 1, 11, 30, 0, 0, false},
    {"logp", 79, 0, 1, 1, 11, 30, 0, 0, false},
    {"cnd", 80, 0, 1, 3, 0, 0, 11, 14, false},
    {"texreg2rgb", 82, 0, 1, 1, 0, 0, 12, 13, false},
    {"texdp3tex", 83, 0, 1, 1, 0, 0, 12, 13, false},
    {"texm3x2depth", 84, 0, 1, 1, 0, 0, 13, 13, false},
    {"texdp3", 85, 0, 1, 1, 0, 0, 12, 13, false},
    {"texm3x3", 86, 0, 1, 1, 0, 0, 12, 13, false},
    {"texdepth", 87, 0, 1, 0, 0, 0, 14, 14, false},
    {"cmp", 88, 0, 1, 3, 0, 0, 12, 30, false},
    {"bem", 89, 0, 1, 2, 0, 0, 14, 14, false},
    {"dp2add", 90, 0, 1, 3, 0, 0, 20, 30, false},
    {"dsx", 91, 0, 1, 1, 0, 0, 21, 30, false},
    {"dsy", 92, 0, 1, 1, 0, 0, 21, 30, false},
    {"texldd", 93, 0, 1, 4, 0, 0, 21, 30, false},
    {"setp", 94, 0, 1, 2, 21, 30, 21, 30, true},
    {"texldl", 95, 0, 1, 2, 30, 30, 30, 30, false},
    {"breakp", 96, 0, 0, 1, 21, 30, 21, 30, false},
    {"phase", 0xFFFD, 0, 0, 0, 0, 0, 14, 14, false},
};

const OpInfo* findOp(const std::string& name) {
    for (const OpInfo& op : OPS)
        if (name == op.name)
            return &op;
    return nullptr;
}

// How many registers of a type a version has (0: none).
uint32_t registerCount(const Version& v, uint32_t type) {
    const int n = v.n();
    if (!v.pixel) {
        switch (type) {
        case REG_TEMP:
            return n >= 21 ? 32 : 12;
        case REG_INPUT:
            return 16;
        case REG_CONST:
            return 256;
        case REG_ADDR:
            return 1;
        case REG_RASTOUT:
            return n < 30 ? 3 : 0;
        case REG_ATTROUT:
            return n < 30 ? 2 : 0;
        case REG_OUTPUT:
            return n < 30 ? 8 : 12;
        case REG_CONSTINT:
        case REG_CONSTBOOL:
            return n >= 20 ? 16 : 0;
        case REG_SAMPLER:
            return n >= 30 ? 4 : 0;
        case REG_LOOP:
            return n >= 20 ? 1 : 0;
        case REG_LABEL:
            return n >= 20 ? 2048 : 0;
        case REG_PREDICATE:
            return n >= 21 ? 1 : 0;
        default:
            return 0;
        }
    }
    switch (type) {
    case REG_TEMP:
        return n >= 21 ? 32 : n == 20 ? 12 : n == 14 ? 6 : 2;
    case REG_INPUT:
        return n >= 30 ? 10 : 2;
    case REG_CONST:
        return n >= 30 ? 224 : n >= 20 ? 32 : 8;
    case REG_ADDR:
        return n >= 30 ? 0 : n >= 20 ? 8 : n == 14 ? 6 : 4;
    case REG_CONSTINT:
    case REG_CONSTBOOL:
        return n >= 21 ? 16 : 0;
    case REG_COLOROUT:
        return n >= 20 ? 4 : 0;
    case REG_DEPTHOUT:
        return n >= 20 ? 1 : 0;
    case REG_SAMPLER:
        return n >= 20 ? 16 : 0;
    case REG_LOOP:
        return n >= 30 ? 1 : 0;
    case REG_MISC:
        return n >= 30 ? 2 : 0;
    case REG_LABEL:
        return n >= 21 ? 2048 : 0;
    case REG_PREDICATE:
        return n >= 21 ? 1 : 0;
    default:
        return 0;
    }
}

bool isOutputType(const Version& v, uint32_t type) {
    if (v.pixel)
        return type == REG_COLOROUT || type == REG_DEPTHOUT;
    return type == REG_RASTOUT || type == REG_ATTROUT || type == REG_OUTPUT;
}

struct Register {
    uint32_t type = 0;
    uint32_t index = 0;
    bool relative = false;
    uint32_t relType = REG_ADDR;
    uint32_t relComponent = 0;
};

class Assembler {
  public:
    explicit Assembler(Diagnostics& diag) : diag_(diag) {}

    bool version(const std::string& word, const SourceLine& at) {
        const std::string w = lower(word);
        if (w.size() != 6 || (w.compare(0, 2, "vs") != 0 && w.compare(0, 2, "ps") != 0) ||
            (w[2] != '_' && w[2] != '.') || w[4] != w[2] || !std::isdigit(static_cast<unsigned char>(w[3]))) {
            diag_.error(at.file, at.line,
                        "the shader must begin with a version (vs_1_1 .. vs_3_0, ps_1_1 .. ps_3_0), not '" +
                            word + "'");
            return false;
        }
        v_.pixel = w[0] == 'p';
        v_.major = w[3] - '0';
        if (w[5] == 'x')
            v_.minor = 1;
        else if (std::isdigit(static_cast<unsigned char>(w[5])))
            v_.minor = w[5] - '0';
        else
            v_.minor = -1;
        const int n = v_.n();
        const bool known = v_.pixel ? (n == 11 || n == 12 || n == 13 || n == 14 || n == 20 || n == 30 ||
                                       (n == 21 && w[5] == 'x'))
                                    : (n == 11 || n == 20 || n == 30 || (n == 21 && w[5] == 'x'));
        if (!known || (w[5] == 'x' && v_.major != 2)) {
            diag_.error(at.file, at.line, "unsupported shader version '" + word + "'");
            return false;
        }
        tokens.push_back((v_.pixel ? 0xFFFF0000u : 0xFFFE0000u) | (static_cast<uint32_t>(v_.major) << 8) |
                         static_cast<uint32_t>(v_.minor));
        return true;
    }

    void statement(const SourceLine& at) {
        at_ = &at;
        std::string s = at.text;
        bool coissue = false;
        if (!s.empty() && s[0] == '+') {
            coissue = true;
            s = trim(s.substr(1));
        }
        std::string predicate;
        if (!s.empty() && s[0] == '(') {
            const size_t close = s.find(')');
            if (close == std::string::npos)
                return fail("unclosed predicate");
            predicate = trim(s.substr(1, close - 1));
            s = trim(s.substr(close + 1));
        }
        size_t n = 0;
        while (n < s.size() && !std::isspace(static_cast<unsigned char>(s[n])))
            ++n;
        const std::string word = lower(s.substr(0, n));
        std::vector<std::string> operands;
        const std::string rest = trim(s.substr(n));
        if (!rest.empty()) {
            size_t start = 0;
            for (size_t i = 0; i <= rest.size(); ++i)
                if (i == rest.size() || rest[i] == ',') {
                    operands.push_back(trim(rest.substr(start, i - start)));
                    start = i + 1;
                }
        }

        std::vector<std::string> mods;
        size_t u = word.find('_');
        const std::string base = word.substr(0, u);
        while (u != std::string::npos) {
            const size_t next = word.find('_', u + 1);
            mods.push_back(word.substr(u + 1, next == std::string::npos ? std::string::npos : next - u - 1));
            u = next;
        }

        if (coissue && (!v_.pixel || v_.n() >= 20))
            return fail("co-issue '+' exists only in ps_1_x");
        if (!predicate.empty() && v_.n() < 21)
            return fail("predication needs version 2_x or 3_0");

        if (base == "dcl")
            return declaration(mods, operands);
        if (base == "def" || base == "defi" || base == "defb")
            return definition(base, mods, operands);

        const OpInfo* op = findOp(base);
        if (!op)
            return fail("unknown instruction '" + base + "'");
        const int vn = v_.n();
        const int lo = v_.pixel ? op->psMin : op->vsMin;
        const int hi = v_.pixel ? op->psMax : op->vsMax;
        if (lo == 0 || vn < lo || vn > hi)
            return fail("instruction '" + base + "' is not available in " + versionName());

        uint32_t control = op->control;
        size_t firstMod = 0;
        if (op->comparison) {
            static const char* const CMP[] = {"gt", "eq", "ge", "lt", "ne", "le"};
            uint32_t code = 0;
            if (!mods.empty())
                for (uint32_t k = 0; k < 6; ++k)
                    if (mods[0] == CMP[k])
                        code = k + 1;
            if (code == 0)
                return fail("instruction '" + base + "' needs a comparison (_gt, _eq, _ge, _lt, _ne, _le)");
            control = code;
            firstMod = 1;
        }

        uint32_t resultMod = 0;
        uint32_t shift = 0;
        for (size_t k = firstMod; k < mods.size(); ++k) {
            const std::string& m = mods[k];
            if (m == "sat")
                resultMod |= 1;
            else if (m == "pp" && vn >= 20)
                resultMod |= 2;
            else if (m == "centroid" && vn >= 20)
                resultMod |= 4;
            else if (v_.pixel && vn < 20 &&
                     (m == "x2" || m == "x4" || m == "x8" || m == "d2" || m == "d4" || m == "d8"))
                shift = m == "x2"   ? 1
                        : m == "x4" ? 2
                        : m == "x8" ? 3
                        : m == "d2" ? 0xF
                        : m == "d4" ? 0xE
                                    : 0xD;
            else
                return fail("unknown or unavailable modifier '_" + m + "' on '" + base + "'");
        }
        if (resultMod && op->dst == 0)
            return fail("'" + base + "' has no destination to modify");

        size_t srcCount = op->src;
        if (op->opcode == OP_SINCOS && vn >= 30)
            srcCount = 1;
        if (op->opcode == OP_TEX && op->control == 0 && base == "texld" && vn == 14)
            srcCount = 1;
        const size_t want = op->dst + srcCount;
        if (operands.size() != want)
            return fail("'" + base + "' takes " + std::to_string(want) + " operand" + (want == 1 ? "" : "s") +
                        ", not " + std::to_string(operands.size()));

        std::vector<uint32_t> body;
        size_t o = 0;
        if (op->dst) {
            if (!destination(operands[o++], resultMod, shift, base == "texkill", body))
                return;
        }
        if (!predicate.empty()) {
            if (!source(predicate, body, true))
                return;
        }
        for (; o < operands.size(); ++o)
            if (!source(operands[o], body, false))
                return;
        emit(op->opcode, control, body, !predicate.empty(), coissue);
    }

    std::vector<uint32_t> tokens;

  private:
    void fail(const std::string& message) { diag_.error(at_->file, at_->line, message); }

    std::string versionName() const {
        std::string s = v_.pixel ? "ps_" : "vs_";
        s += std::to_string(v_.major) + "_" + (v_.n() == 21 ? std::string("x") : std::to_string(v_.minor));
        return s;
    }

    void emit(uint32_t opcode, uint32_t control, const std::vector<uint32_t>& body, bool predicated,
              bool coissue) {
        uint32_t token = opcode | (control << 16);
        if (v_.major >= 2)
            token |= static_cast<uint32_t>(body.size() & 0xF) << 24;
        if (predicated)
            token |= 1u << 28;
        if (coissue)
            token |= 1u << 30;
        tokens.push_back(token);
        tokens.insert(tokens.end(), body.begin(), body.end());
    }

    static uint32_t typeBits(uint32_t type) { return ((type & 7u) << 28) | ((type & 0x18u) << 8); }

    // Register name and number: r0, c[a0.x + 4], oPos, oD1, s2, ...
    bool parseRegister(const std::string& text, Register& r) {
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
            fail("register '" + text + "' is out of range for " + versionName() + " (" +
                 std::to_string(count) + ")");
            return false;
        }
        if (r.relative && r.type != REG_CONST && !(r.type == REG_INPUT && v_.n() >= 30) &&
            !(r.type == REG_OUTPUT && v_.n() >= 30)) {
            fail("register '" + text + "' cannot be indexed");
            return false;
        }
        if (r.relative && r.index >= count) {
            fail("register '" + text + "' base is out of range");
            return false;
        }
        return true;
    }

    // "a0.x + 5", "5 + a0.x", "aL", "a0.x"
    bool relativeIndex(const std::string& inner, Register& r, uint32_t& index) {
        size_t start = 0;
        bool haveAddress = false;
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
        if (!haveAddress) {
            fail("register index needs an address register");
            return false;
        }
        return true;
    }

    // `kill`: texkill names the register it tests in the destination slot.
    bool destination(const std::string& text, uint32_t resultMod, uint32_t shift, bool kill,
                     std::vector<uint32_t>& out) {
        std::string reg = text;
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
        if (r.relative) {
            fail("indexed destination '" + text + "' is not supported");
            return false;
        }
        // t# is written by the texture instructions of ps_1_x only; a0 by mov/mova.
        const bool writable = r.type == REG_TEMP || isOutputType(v_, r.type) || r.type == REG_PREDICATE ||
                              (r.type == REG_ADDR && (!v_.pixel || v_.n() < 20 || kill));
        if (!writable) {
            fail("register '" + reg + "' cannot be written");
            return false;
        }
        out.push_back(0x80000000u | (r.index & 0x7FFu) | typeBits(r.type) | (mask << 16) | (resultMod << 20) |
                      ((shift & 0xFu) << 24));
        return true;
    }

    static bool writeMask(const std::string& m, uint32_t& mask) {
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
            if (k < 0 || k <= last || l == '\0')
                return false;
            mask |= 1u << k;
            last = k;
        }
        return true;
    }

    static bool swizzle(const std::string& s, uint32_t& out) {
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

    bool source(const std::string& input, std::vector<uint32_t>& out, bool predicate) {
        std::string s = trim(input);
        bool negate = false, logicalNot = false, complement = false;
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
        if (dot != std::string::npos && (bracket == std::string::npos || dot > bracket)) {
            if (!swizzle(s.substr(dot + 1), swz)) {
                fail("bad swizzle in '" + input + "'");
                return false;
            }
            s = s.substr(0, dot);
        }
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
        if (logicalNot && r.type != REG_PREDICATE && r.type != REG_CONSTBOOL) {
            fail("'!' applies to b# and p0 only: '" + input + "'");
            return false;
        }
        out.push_back(0x80000000u | (r.index & 0x7FFu) | typeBits(r.type) | (r.relative ? 1u << 13 : 0) |
                      (swz << 16) | (mod << 24));
        if (r.relative && v_.major >= 2) {
            const uint32_t c = r.relComponent;
            out.push_back(0x80000000u | typeBits(r.relType) | ((c | (c << 2) | (c << 4) | (c << 6)) << 16));
        }
        return true;
    }

    void declaration(const std::vector<std::string>& mods, const std::vector<std::string>& operands) {
        if (v_.pixel && v_.n() < 20)
            return fail("'dcl' is not available in " + versionName());
        if (operands.size() != 1)
            return fail("'dcl' takes one register");
        static const char* const USAGES[] = {
            "position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
            "binormal", "tessfactor",  "positiont",    "color",  "fog",   "depth",    "sample"};
        uint32_t usageToken = 0x80000000u;
        bool sampler = false;
        bool haveUsage = false;
        uint32_t resultMod = 0;
        for (const std::string& m : mods) {
            if (m == "2d" || m == "cube" || m == "volume") {
                usageToken |= (m == "2d" ? 2u : m == "cube" ? 3u : 4u) << 27;
                sampler = true;
                continue;
            }
            if (m == "centroid" && v_.n() >= 20) {
                resultMod |= 4;
                continue;
            }
            if (m == "pp" && v_.n() >= 20) {
                resultMod |= 2;
                continue;
            }
            bool found = false;
            for (uint32_t u = 0; u < std::size(USAGES); ++u) {
                const size_t len = std::strlen(USAGES[u]);
                if (m.compare(0, len, USAGES[u]) != 0)
                    continue;
                const std::string digits = m.substr(len);
                uint32_t index = 0;
                bool ok = digits.size() <= 2;
                for (char c : digits) {
                    if (!std::isdigit(static_cast<unsigned char>(c)))
                        ok = false;
                    else
                        index = index * 10 + static_cast<uint32_t>(c - '0');
                }
                if (!ok || index > 15)
                    continue;
                usageToken |= u | (index << 16);
                found = true;
                haveUsage = true;
                break;
            }
            if (!found)
                return fail("unknown declaration '_" + m + "'");
        }

        std::string reg = operands[0];
        uint32_t mask = 0xF;
        const size_t dot = reg.find('.');
        if (dot != std::string::npos) {
            if (!writeMask(reg.substr(dot + 1), mask))
                return fail("bad write mask in '" + reg + "'");
            reg = reg.substr(0, dot);
        }
        Register r;
        if (!parseRegister(trim(reg), r))
            return;
        if (r.relative)
            return fail("a declaration cannot be indexed");
        const bool vsInput = !v_.pixel && r.type == REG_INPUT;
        const bool vsOutput = !v_.pixel && v_.n() >= 30 && r.type == REG_OUTPUT;
        const bool psInput = v_.pixel && (r.type == REG_INPUT || r.type == REG_ADDR || r.type == REG_MISC);
        if (sampler != (r.type == REG_SAMPLER))
            return fail("samplers take _2d, _cube or _volume and nothing else does");
        if (!sampler) {
            if (!(vsInput || vsOutput || psInput))
                return fail("register '" + reg + "' cannot be declared");
            if ((vsInput || vsOutput || (v_.pixel && v_.n() >= 30 && r.type == REG_INPUT)) && !haveUsage)
                return fail("declaration of '" + reg + "' needs a usage (_position, _texcoord0, ...)");
            if (v_.pixel && v_.n() < 30 && haveUsage)
                return fail("pixel shader inputs before ps_3_0 take no usage");
        }
        std::vector<uint32_t> body = {usageToken, 0x80000000u | (r.index & 0x7FFu) | typeBits(r.type) |
                                                      (mask << 16) | (resultMod << 20)};
        emit(OP_DCL, 0, body, false, false);
    }

    void definition(const std::string& base, const std::vector<std::string>& mods,
                    const std::vector<std::string>& operands) {
        if (!mods.empty())
            return fail("'" + base + "' takes no modifiers");
        const uint32_t wantType = base == "def" ? REG_CONST : base == "defi" ? REG_CONSTINT : REG_CONSTBOOL;
        const size_t values = base == "defb" ? 1 : 4;
        if (operands.size() != values + 1)
            return fail("'" + base + "' takes a register and " + std::to_string(values) + " value" +
                        (values == 1 ? "" : "s"));
        Register r;
        if (!parseRegister(operands[0], r))
            return;
        if (r.type != wantType || r.relative)
            return fail("'" + base + "' cannot define '" + operands[0] + "'");
        std::vector<uint32_t> body = {0x80000000u | (r.index & 0x7FFu) | typeBits(r.type) | (0xFu << 16)};
        for (size_t k = 1; k < operands.size(); ++k) {
            const std::string& t = operands[k];
            char* end = nullptr;
            if (base == "def") {
                const float f = std::strtof(t.c_str(), &end);
                if (t.empty() || *end != '\0')
                    return fail("bad number '" + t + "'");
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                body.push_back(bits);
            } else if (base == "defi") {
                const long i = std::strtol(t.c_str(), &end, 10);
                if (t.empty() || *end != '\0' || i < -2147483647L - 1 || i > 2147483647L)
                    return fail("bad integer '" + t + "'");
                body.push_back(static_cast<uint32_t>(static_cast<int32_t>(i)));
            } else {
                const std::string l = lower(t);
                if (l != "true" && l != "false")
                    return fail("bad boolean '" + t + "'");
                body.push_back(l == "true" ? 1u : 0u);
            }
        }
        emit(base == "def" ? OP_DEF : base == "defi" ? OP_DEFI : OP_DEFB, 0, body, false, false);
    }

    Diagnostics& diag_;
    Version v_;
    const SourceLine* at_ = nullptr;
};

} // namespace

AssemblyResult assembleShader(const char* text, size_t length, const D3DXMACRO* defines,
                              ID3DXInclude* include) {
    AssemblyResult result;
    Diagnostics diag;
    const std::string top = "<source>";
    Preprocessor pre(include, diag);
    if (defines)
        for (const D3DXMACRO* d = defines; d->Name; ++d)
            pre.define(d->Name, d->Definition ? d->Definition : "");
    pre.run(text ? text : "", text ? length : 0, top, nullptr, 0);

    Assembler as(diag);
    if (diag.count() == 0) {
        if (pre.lines.empty()) {
            diag.error(top, 1, "the shader is empty: it must begin with a version");
        } else {
            const SourceLine& first = pre.lines.front();
            // The version may share its line with nothing else.
            if (as.version(trim(first.text), first))
                for (size_t i = 1; i < pre.lines.size() && !diag.full(); ++i)
                    as.statement(pre.lines[i]);
        }
    }
    if (diag.count() > 0) {
        result.errors = diag.text();
        return result;
    }
    result.tokens = std::move(as.tokens);
    result.tokens.push_back(END_TOKEN);
    result.ok = true;
    return result;
}

} // namespace zolt::d3dx

HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                  LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXBUFFER* ppShader,
                                  LPD3DXBUFFER* ppErrorMsgs) {
    (void)Flags;
    if (ppShader)
        *ppShader = nullptr;
    if (ppErrorMsgs)
        *ppErrorMsgs = nullptr;
    if (!pSrcData)
        return D3DERR_INVALIDCALL;
    try {
        zolt::d3dx::AssemblyResult r = zolt::d3dx::assembleShader(pSrcData, SrcDataLen, pDefines, pInclude);
        if (!r.ok) {
            if (ppErrorMsgs) {
                *ppErrorMsgs = zolt::d3dx::makeBuffer(r.errors.c_str(), r.errors.size() + 1);
                if (!*ppErrorMsgs)
                    return E_OUTOFMEMORY;
            }
            return D3DXERR_INVALIDDATA;
        }
        if (ppShader) {
            *ppShader = zolt::d3dx::makeBuffer(r.tokens.data(), r.tokens.size() * sizeof(uint32_t));
            if (!*ppShader)
                return E_OUTOFMEMORY;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
