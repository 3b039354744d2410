/*
 * Turns shader text into a list of source lines with comments gone, conditionals resolved and
 * macros replaced. preprocess seeds the macro table from the caller's defines and starts run,
 * which strips a line, then either hands it to directive or expands it and appends the result to
 * lines. An #include calls run again on the opened text, so macros and output are shared between
 * files, while the conditional stack and the block-comment state belong to one run. Errors go to
 * the Diagnostics object, and reading goes on until that is full.
 */
#include "ShaderPreprocessor.h"

#include "d3dx9.h"

#include <cstring>
#include <map>
#include <set>

namespace zolt::d3dx::shader {

namespace {

// The caller's text runs at depth 0 and an #include is refused at depth 16, so a chain of 16
// nested files opens and the 17th does not. This also ends a file that includes itself.
constexpr int MAX_INCLUDE_DEPTH = 16;
constexpr size_t MAX_EXPANDED_LINE = 65536;
constexpr int MAX_MACRO_DEPTH = 16;

class Preprocessor {
  public:
    Preprocessor(ID3DXInclude* include, Diagnostics& diag) : include_(include), diag_(diag) {}

    void define(const std::string& name, const std::string& value) { macros_[name] = value; }

    void run(const char* text, size_t length, const std::string& file, const void* parent, int depth) {
        // One open #if. `active` tells whether lines of the present branch count, `parentActive`
        // whether the enclosing lines do, and `taken` whether an earlier branch was chosen, which
        // bars #else.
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
            // A NUL ends the text even when `length` goes on; the part of the line before it is
            // still processed.
            const bool atNul = end < length && text[end] == '\0';
            pos = end + 1;
            ++lineNo;
            // Stripped even in a skipped branch, since a block comment opened there may hide an
            // #endif.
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
    // A template because Conditional is local to run and cannot be named here. Conditionals are
    // handled before the `active` test, as a skipped branch must still count its nested #if and
    // #endif pairs to find its own end.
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
            // Only a parenthesis that touches the name marks arguments: #define X(a) is refused,
            // while #define X (1) has a space first and stores (1).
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
        // Tested before expansion, or the name would be replaced by its value and the value looked
        // up instead.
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
        // Base 0 reads 0x10 as 16 and 010 as 8. The number must use up the whole text, so 1 + 1 is
        // an error, and so is a macro with an empty body.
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
        // The opened buffer serves as the parent pointer for files it includes, so Close waits
        // until the nested run has returned.
        if (data || bytes == 0)
            run(static_cast<const char*>(data), data ? bytes : 0, name, data, depth + 1);
        include_->Close(data);
    }

    // Replaces macro names in `in` by their bodies, each expanded first by a recursive call.
    // Bodies are stored as written, so the definitions in force at the point of use count: after
    // #define A B and #define B 2, A gives 2. `out` is complete only when the result is true.
    bool expand(const std::string& in, std::string& out, int depth, const std::string& file, int line) {
        if (depth > MAX_MACRO_DEPTH) {
            diag_.error(file, line, "macro expansion nested too deeply");
            return false;
        }
        out.clear();
        size_t i = 0;
        while (i < in.size()) {
            // A name must not start inside another token: the f in 1.0f follows a digit, so a
            // macro called f leaves the number alone.
            if (isIdentStart(in[i]) && (i == 0 || !isIdentChar(in[i - 1]))) {
                size_t j = i;
                while (j < in.size() && isIdentChar(in[j]))
                    ++j;
                const std::string word = in.substr(i, j - i);
                auto it = macros_.find(word);
                // A name already being expanded is copied as it stands. With A defined as B and B
                // as A, the text A leads to B, then back to A, and stops there.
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
            // Checked at each level of recursion, so macros that each repeat the one before cannot
            // grow a line without bound.
            if (out.size() > MAX_EXPANDED_LINE) {
                diag_.error(file, line, "macro expansion too long");
                return false;
            }
        }
        return true;
    }

    // `inBlock` carries an open block comment over to the next line. A semicolon starts a line
    // comment just as // does.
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

} // namespace

std::vector<SourceLine> preprocess(const char* text, size_t length, const _D3DXMACRO* defines,
                                   ID3DXInclude* include, Diagnostics& diag) {
    Preprocessor pre(include, diag);
    if (defines)
        for (const _D3DXMACRO* d = defines; d->Name; ++d)
            pre.define(d->Name, d->Definition ? d->Definition : "");
    pre.run(text ? text : "", text ? length : 0, "<source>", nullptr, 0);
    // lines is a member, not a local variable, so without the move it would be copied.
    return std::move(pre.lines);
}

} // namespace zolt::d3dx::shader
