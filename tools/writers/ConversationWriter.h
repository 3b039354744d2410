// Conversation code files: the layout the conversation machine loads (a
// format byte, the stack start, the imported names with their ids, the
// string pool and the code words), and a small assembler that turns the
// machine's mnemonics, labels and operands into code words.
#pragma once

#include "writers/ByteWriter.h"

#include <map>
#include <string>
#include <vector>

namespace datagen {

enum ImportKind : u8 { IMPORT_FUNCTION = 0, IMPORT_VARIABLE = 1 };

struct ConversationImport {
    std::string name;
    ImportKind kind = IMPORT_FUNCTION;
    u32 id = 0; // a function's CALLI number, or the memory word of a variable
};

struct ConversationFile {
    i32 stackStart = 0x0200;
    std::vector<ConversationImport> imports;
    std::vector<std::string> strings;
    std::vector<u16> code;
};

// The whole file, format byte 0 first; the byte after each import's kind is
// written as 0.
Bytes encodeConversation(const ConversationFile& file);

// The machine's opcodes by mnemonic, and whether an operand word follows.
struct Mnemonic {
    const char* name;
    u16 opcode;
    bool operand;
};
const std::vector<Mnemonic>& conversationMnemonics();

// Assembles program text, one statement a line:
//   label:                 the address of the next word
//   MNEMONIC [operand]     ; comment
//   .word n                a raw code word
//   .set NAME value        a named number
// Operands: a number (decimal, 0x hex, may be negative: 16-bit wrap), a
// named number, a label, a "string" (its pool index; equal texts share one
// entry), $variable (the memory word of an imported variable). CALLI takes
// a function's name. JMP and CALL go to a label's address; BEQ, BNE and BRA
// store the distance from their operand word to the label, as the machine
// adds the operand to the operand's own address. Errors throw, naming the
// line.
class ConversationAssembler {
  public:
    ConversationAssembler& function(const std::string& name, u32 id);
    ConversationAssembler& variable(const std::string& name, u32 id);
    ConversationAssembler& stack(i32 start);
    // Strings that must come first in the pool, in this order.
    ConversationAssembler& string(const std::string& text);
    // May be called several times; labels are shared across calls, and
    // every reference is resolved by build().
    ConversationAssembler& assemble(const std::string& text);
    ConversationFile build() const;

  private:
    struct Fixup {
        size_t word; // index of the operand word
        std::string label;
        bool relative;
        int line;
    };
    u16 stringIndex(const std::string& text);
    u16 number(const std::string& word, int line) const;
    const ConversationImport* findImport(const std::string& name, ImportKind kind) const;

    ConversationFile file_;
    std::map<std::string, u16> labels_;
    std::map<std::string, u16> names_;
    std::vector<Fixup> fixups_;
    int lines_ = 0; // lines assembled so far, for the messages
};

} // namespace datagen
