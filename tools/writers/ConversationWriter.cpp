/*
 * Assembles conversation source text into 16-bit code words and lays the finished program out as
 * bytes. Imports must be registered before the text that uses them, because their names are looked
 * up at once, while labels may be used before they are defined. For a label operand assemble()
 * emits a zero word and records a fixup; build() patches those words in a copy, which
 * encodeConversation() can then serialise.
 */
#include "writers/ConversationWriter.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace datagen {

// Imports, strings and code words each follow a 32-bit count, so an empty list takes four zero
// bytes.
Bytes encodeConversation(const ConversationFile& file) {
    ByteWriter w;
    w.u8v(0);
    w.i32v(file.stackStart);
    w.i32v(static_cast<i32>(file.imports.size()));
    for (const ConversationImport& import : file.imports) {
        w.cstring(import.name);
        w.u8v(import.kind);
        w.u8v(0);
        w.u32v(import.id);
    }
    w.i32v(static_cast<i32>(file.strings.size()));
    for (const std::string& s : file.strings)
        w.cstring(s);
    w.i32v(static_cast<i32>(file.code.size()));
    for (u16 word : file.code)
        w.u16v(word);
    return w.take();
}

// Opcode 37 has no mnemonic here; a program can still emit it with .word. The table is static, so
// pointers to its entries stay valid.
const std::vector<Mnemonic>& conversationMnemonics() {
    static const std::vector<Mnemonic> table = {
        {"NOP", 0, false},       {"ADD", 1, false},       {"MUL", 2, false},     {"SUB", 3, false},
        {"DIV", 4, false},       {"MOD", 5, false},       {"OR", 6, false},      {"AND", 7, false},
        {"NOT", 8, false},       {"TSTGT", 9, false},     {"TSTGE", 10, false},  {"TSTLT", 11, false},
        {"TSTLE", 12, false},    {"TSTEQ", 13, false},    {"TSTNE", 14, false},  {"JMP", 15, true},
        {"BEQ", 16, true},       {"BNE", 17, true},       {"BRA", 18, true},     {"CALL", 19, true},
        {"CALLI", 20, true},     {"RET", 21, false},      {"PUSHI", 22, true},   {"PUSHI_EFF", 23, true},
        {"POP", 24, false},      {"SWAP", 25, false},     {"PUSHFP", 26, false}, {"POPFP", 27, false},
        {"SP_TO_FP", 28, false}, {"FP_TO_SP", 29, false}, {"ADDSP", 30, false},  {"FETCH_MEM", 31, false},
        {"STO", 32, false},      {"OFFSET", 33, false},   {"START", 34, false},  {"SAVE_REG", 35, false},
        {"PUSH_REG", 36, false}, {"EXIT", 38, false},     {"SAY_OP", 39, false}, {"RESPOND", 40, false},
        {"NEG", 41, false},
    };
    return table;
}

namespace {

[[noreturn]] void fail(int line, const std::string& what) {
    throw std::runtime_error("conversation assembler, line " + std::to_string(line) + ": " + what);
}

// Stripping '\r' lets text with CRLF line ends assemble, since getline splits only at '\n'.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool isName(const std::string& s) {
    // The cast matters: isalpha and isalnum are undefined for negative char values.
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// The comment starts at the first ';' outside a string.
std::string withoutComment(const std::string& line) {
    // Each quote toggles the state and there is no escape, so after an unclosed quote a ';' no
    // longer starts a comment.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

} // namespace

ConversationAssembler& ConversationAssembler::function(const std::string& name, u32 id) {
    file_.imports.push_back({name, IMPORT_FUNCTION, id});
    return *this;
}

ConversationAssembler& ConversationAssembler::variable(const std::string& name, u32 id) {
    file_.imports.push_back({name, IMPORT_VARIABLE, id});
    return *this;
}

ConversationAssembler& ConversationAssembler::stack(i32 start) {
    file_.stackStart = start;
    return *this;
}

ConversationAssembler& ConversationAssembler::string(const std::string& text) {
    // A text already in the pool keeps its old index, so a fixed order holds only if these calls
    // come before assemble() adds strings.
    stringIndex(text);
    return *this;
}

u16 ConversationAssembler::stringIndex(const std::string& text) {
    // Equal texts share an entry: adding "a", "b", "a" to an empty pool yields 0, 1, 0. The size
    // limit below keeps the highest index at 65533, which fits a code word.
    for (size_t i = 0; i < file_.strings.size(); ++i)
        if (file_.strings[i] == text)
            return static_cast<u16>(i);
    if (file_.strings.size() >= 65534)
        throw std::runtime_error("conversation assembler: string pool full");
    file_.strings.push_back(text);
    return static_cast<u16>(file_.strings.size() - 1);
}

const ConversationImport* ConversationAssembler::findImport(const std::string& name, ImportKind kind) const {
    // The kind is part of the match, so a function and a variable may share a name; among
    // duplicates of one kind the first registered wins. The pointer is valid only until the import
    // list grows.
    for (const ConversationImport& import : file_.imports)
        if (import.name == name && import.kind == kind)
            return &import;
    return nullptr;
}

u16 ConversationAssembler::number(const std::string& word, int line) const {
    // Names given by .set are tried first, then $variables, then numeric literals.
    auto named = names_.find(word);
    if (named != names_.end())
        return named->second;
    if (word.size() > 1 && word[0] == '$') {
        const ConversationImport* import = findImport(word.substr(1), IMPORT_VARIABLE);
        if (!import)
            fail(line, "no imported variable " + word.substr(1));
        return static_cast<u16>(import->id);
    }
    size_t used = 0;
    long long v = 0;
    try {
        // Base 0 picks the radix from the prefix: 0x10 is 16, and a leading zero means octal, so
        // 010 is 8.
        v = std::stoll(word, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    // Comparing the consumed length rejects trailing characters, as in 12x. The range admits
    // signed and unsigned spellings, so -1 and 65535 both give 0xFFFF.
    if (used != word.size() || v < -32768 || v > 65535)
        fail(line, "not a 16-bit number: " + word);
    return static_cast<u16>(v);
}

ConversationAssembler& ConversationAssembler::assemble(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        // The count runs on across calls, so a message's line number is relative to the first
        // assemble() call.
        const int line = ++lines_;
        std::string s = trim(withoutComment(raw));
        if (s.empty())
            continue;
        if (s.back() == ':') {
            std::string label = s.substr(0, s.size() - 1);
            if (!isName(label))
                fail(line, "bad label: " + label);
            // The label's address is the current code size, the index of the next word emitted;
            // emplace reports a repeated label without replacing it.
            if (!labels_.emplace(label, static_cast<u16>(file_.code.size())).second)
                fail(line, "label defined twice: " + label);
            continue;
        }
        size_t space = s.find_first_of(" \t");
        const std::string head = s.substr(0, space);
        const std::string operand = space == std::string::npos ? "" : trim(s.substr(space));

        if (head == ".word") {
            file_.code.push_back(number(operand, line));
            continue;
        }
        if (head == ".set") {
            std::istringstream parts(operand);
            std::string name, value;
            parts >> name >> value;
            if (!isName(name) || value.empty())
                fail(line, ".set needs a name and a value");
            // A repeated .set replaces the value for later lines only, as words already emitted
            // hold the old number.
            names_[name] = number(value, line);
            continue;
        }

        const Mnemonic* m = nullptr;
        for (const Mnemonic& candidate : conversationMnemonics())
            if (head == candidate.name)
                m = &candidate;
        if (!m)
            fail(line, "unknown mnemonic: " + head);
        // Equality catches both mistakes: an operand required but absent (true, true), or given
        // but not allowed (false, false).
        if (m->operand == operand.empty())
            fail(line, std::string(m->name) + (m->operand ? " needs an operand" : " takes no operand"));
        file_.code.push_back(m->opcode);
        if (!m->operand)
            continue;

        const std::string op = m->name;
        if (op == "CALLI") {
            // Only a registered function name works here; a plain number is looked up as a name
            // and fails.
            const ConversationImport* import = findImport(operand, IMPORT_FUNCTION);
            if (!import)
                fail(line, "no imported function " + operand);
            file_.code.push_back(static_cast<u16>(import->id));
        } else if (operand.size() >= 2 && operand.front() == '"' && operand.back() == '"') {
            file_.code.push_back(stringIndex(operand.substr(1, operand.size() - 2)));
        } else if (isName(operand) && !names_.count(operand)) {
            // A name already defined by .set wins over a label. One that is set only further down
            // is taken for a label here, and build() throws if no such label exists.
            const bool relative = op == "BEQ" || op == "BNE" || op == "BRA";
            // The size is read before the placeholder is pushed, so it is the index of the operand
            // word itself.
            fixups_.push_back({file_.code.size(), operand, relative, line});
            file_.code.push_back(0);
        } else {
            file_.code.push_back(number(operand, line));
        }
        if (file_.code.size() > 65536)
            fail(line, "more code than the machine can address");
    }
    return *this;
}

ConversationFile ConversationAssembler::build() const {
    // Patching a copy leaves the assembler's state intact, so more text can be assembled and
    // build() called again.
    ConversationFile out = file_;
    for (const Fixup& f : fixups_) {
        auto it = labels_.find(f.label);
        if (it == labels_.end())
            fail(f.line, "no label " + f.label);
        // For a branch with its operand at word 11, label 20 stores 9, and label 5 stores -6,
        // wrapped to 0xFFFA.
        out.code[f.word] = f.relative ? static_cast<u16>(it->second - f.word) : it->second;
    }
    return out;
}

} // namespace datagen
