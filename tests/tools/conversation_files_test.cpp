// The conversation code writer and assembler against bytes worked out by
// hand, and every conversation file of the generated modules read back by a
// reader of its own: the layout to its last byte, every instruction, jump,
// call and text code, and together every instruction and built-in.
#include "DemoModule.h"
#include "TestSupport.h"
#include "content/Conversations.h"
#include "writers/ConversationWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace datagen;

namespace {

// The file as the layout gives it, read with no help from the writer.
struct ReadImport {
    std::string name;
    int kind = -1;
    u32 id = 0;
};

// The code stays a flat list of words, operands among the opcodes, until walkProgram tells them
// apart.
struct ReadFile {
    i32 stackStart = 0;
    std::vector<ReadImport> imports;
    std::vector<std::string> strings;
    std::vector<u16> code;
};

// A cursor over one file's bytes. The other reads all go through byte(), so a field that runs past
// the end throws. The string is held by reference and must outlive the reader.
class Reader {
  public:
    explicit Reader(const std::string& bytes) : b_(bytes) {}
    u8 byte() {
        if (at_ >= b_.size())
            throw std::runtime_error("cut short at byte " + std::to_string(at_));
        return static_cast<u8>(b_[at_++]);
    }
    u32 u32v() {
        // Low byte first: 00 02 00 00 gives 0x200.
        u32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= u32(byte()) << (8 * i);
        return v;
    }
    u16 u16v() {
        // The low byte is read in a statement of its own, because two byte() calls in one
        // expression could run in either order.
        u16 lo = byte();
        return static_cast<u16>(lo | (byte() << 8));
    }
    std::string cstring() {
        std::string s;
        for (u8 c = byte(); c != 0; c = byte())
            s += static_cast<char>(c);
        return s;
    }
    bool atEnd() const { return at_ == b_.size(); }

  private:
    const std::string& b_;
    size_t at_ = 0;
};

// Each count stands right before its list, so the reads must keep this order. A count with its top
// bit set turns negative and its loop does not run.
ReadFile readConversation(const std::string& bytes) {
    Reader r(bytes);
    if (r.byte() != 0)
        throw std::runtime_error("format byte is not 0");
    ReadFile f;
    f.stackStart = static_cast<i32>(r.u32v());
    const i32 imports = static_cast<i32>(r.u32v());
    for (i32 i = 0; i < imports; ++i) {
        ReadImport imp;
        imp.name = r.cstring();
        imp.kind = r.byte();
        // The byte after the kind is skipped unchecked; without this read the id would start one
        // byte early.
        r.byte();
        imp.id = r.u32v();
        f.imports.push_back(imp);
    }
    const i32 strings = static_cast<i32>(r.u32v());
    for (i32 i = 0; i < strings; ++i)
        f.strings.push_back(r.cstring());
    const i32 words = static_cast<i32>(r.u32v());
    for (i32 i = 0; i < words; ++i)
        f.code.push_back(r.u16v());
    if (!r.atEnd())
        throw std::runtime_error("bytes after the last code word");
    return f;
}

// The machine's instruction set, written out here once more.
const char* const OPCODE_NAMES[42] = {
    "NOP",      "ADD",      "MUL",      "SUB",    "DIV",       "MOD",       "OR",     "AND",   "NOT",
    "TSTGT",    "TSTGE",    "TSTLT",    "TSTLE",  "TSTEQ",     "TSTNE",     "JMP",    "BEQ",   "BNE",
    "BRA",      "CALL",     "CALLI",    "RET",    "PUSHI",     "PUSHI_EFF", "POP",    "SWAP",  "PUSHFP",
    "POPFP",    "SP_TO_FP", "FP_TO_SP", "ADDSP",  "FETCH_MEM", "STO",       "OFFSET", "START", "SAVE_REG",
    "PUSH_REG", nullptr,    "EXIT",     "SAY_OP", "RESPOND",   "NEG"};

// The numbers index OPCODE_NAMES: 15 to 20 run from JMP to CALLI, 22 and 23 are PUSHI and
// PUSHI_EFF. RET, at 21, lies between them and stands alone.
bool takesOperand(u16 op) {
    return (op >= 15 && op <= 20) || op == 22 || op == 23;
}

// The demo programs must together call exactly this set, so a name added here also needs a call in
// one of them.
const std::set<std::string> BUILTINS = {
    "babl_menu",     "babl_fmenu", "print",       "babl_ask",     "compare",
    "random",        "contains",   "get_quest",   "set_quest",    "sex",
    "take_from_npc", "gronk_door", "find_barter", "give_ptr_npc", "set_likes_dislikes"};
// Unlike the built-ins, these names are only looked up; no test asks that each one is used.
const std::set<std::string> GAME_VALUES = {"npc_hp",       "npc_attitude", "npc_whoami",
                                           "npc_xhome",    "npc_yhome",    "dungeon_level",
                                           "npc_talkedto", "npc_name",     "play_name"};

// walkProgram only adds to these sets, so one Walk handed to several calls gathers what the
// programs use together.
struct Walk {
    std::set<std::string> opcodes, builtins, substitutions;
};

// Every word decodes to an instruction and its operand; jumps and branches
// land on instruction starts; CALLI names an imported built-in; every "@"
// code of a string is complete (source G, S or P, format I or S, a number).
void walkProgram(const std::string& name, const ReadFile& f, Walk& walk) {
    SCOPED_TRACE(name);
    // The mask leaves the value unchanged only from 0 to 65535, so a negative start fails as well.
    EXPECT_EQ(f.stackStart & 0xFFFF, f.stackStart) << "stack start within the memory";
    std::map<u32, std::string> functions;
    for (const ReadImport& imp : f.imports) {
        ASSERT_TRUE(imp.kind == 0 || imp.kind == 1) << imp.name;
        if (imp.kind == 0) {
            EXPECT_TRUE(BUILTINS.count(imp.name)) << imp.name;
            // On a repeated id emplace keeps the first name, and CALLI is then looked up under
            // that one.
            EXPECT_TRUE(functions.emplace(imp.id, imp.name).second) << "two functions under id " << imp.id;
        } else {
            EXPECT_TRUE(GAME_VALUES.count(imp.name)) << imp.name;
            EXPECT_LT(imp.id, u32(f.stackStart)) << imp.name << " lies below the stack";
        }
    }

    // Jumps may lead forward to instructions not decoded yet, so targets are collected here and
    // checked after the whole walk.
    std::set<size_t> starts;
    std::vector<std::pair<size_t, size_t>> targets; // (instruction, target)
    bool endsOnHalt = false;
    for (size_t pc = 0; pc < f.code.size();) {
        const u16 op = f.code[pc];
        // The range test comes first to guard the array index, and the null entry at 37 is refused
        // like a number out of range. A failed ASSERT leaves this function only, and the caller
        // goes on.
        ASSERT_TRUE(op < 42 && OPCODE_NAMES[op]) << "opcode " << op << " at " << pc;
        starts.insert(pc);
        walk.opcodes.insert(OPCODE_NAMES[op]);
        // Overwritten at each instruction, so after the loop it speaks of the last one: EXIT, RET,
        // JMP or BRA. A program with no code leaves it false and fails.
        endsOnHalt = op == 38 || op == 21 || op == 15 || op == 18;
        if (!takesOperand(op)) {
            ++pc;
            continue;
        }
        ASSERT_LT(pc + 1, f.code.size()) << OPCODE_NAMES[op] << " without its operand at " << pc;
        const u16 operand = f.code[pc + 1];
        // JMP and CALL hold the target's word position itself. Branches count from their operand's
        // word, and the sum wraps at 16 bits: BRA at 11 with operand 0xFFF5 gives 12 + 65525 =
        // 65537, which is cut to 1.
        if (op == 15 || op == 19)
            targets.push_back({pc, operand});
        else if (op >= 16 && op <= 18)
            targets.push_back({pc, static_cast<u16>(pc + 1 + operand)});
        else if (op == 20) {
            auto fn = functions.find(operand);
            // Has to end the walk here, since the next line reads through the iterator.
            ASSERT_NE(fn, functions.end()) << "CALLI " << operand << " at " << pc;
            walk.builtins.insert(fn->second);
        }
        pc += 2;
    }
    EXPECT_TRUE(endsOnHalt) << "the last instruction halts, returns or jumps";
    for (auto [from, to] : targets)
        EXPECT_TRUE(starts.count(to)) << "jump at " << from << " to " << to << " lands inside an instruction";

    for (const std::string& s : f.strings) {
        for (size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + 1)) {
            // Source, format and first digit must all lie within the string, so a lone "@" at the
            // end fails here before it is indexed.
            ASSERT_LT(at + 3, s.size()) << s;
            const char source = s[at + 1], format = s[at + 2];
            EXPECT_TRUE(source == 'G' || source == 'S' || source == 'P') << s;
            EXPECT_TRUE(format == 'I' || format == 'S') << s;
            EXPECT_TRUE(s[at + 3] >= '0' && s[at + 3] <= '9') << s;
            // The number is dropped: "@GI16" is noted as "GI".
            walk.substitutions.insert(std::string(1, source) + format);
        }
    }
}

// The folder is listed in no fixed order, so callers should not rely on one.
std::vector<std::string> conversationFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("conv_", 0) == 0)
            names.push_back(n);
    }
    return names;
}

// Gathers the files that critters name, going down into the children of each object, so a critter
// held within another object counts too. Critters that share a file give one entry.
std::set<std::string> conversationsNamed(const std::vector<Level>& levels) {
    std::set<std::string> files;
    std::function<void(const ObjectRecord&)> visit = [&](const ObjectRecord& o) {
        // get_if gives null for an object whose part is of another kind, which is then passed
        // over, though its children are still visited.
        if (const CritterPart* c = std::get_if<CritterPart>(&o.part))
            if (!c->conversationFile.empty())
                files.insert(c->conversationFile);
        for (const ObjectRecord& child : o.children)
            visit(child);
    };
    for (const Level& level : levels)
        for (const ObjectRecord& o : level.objects)
            visit(o);
    return files;
}

// Built from the iterators, so zero bytes inside the data are kept and the result compares with
// what readFile returns.
std::string asString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

} // namespace

// The program holds one branch forward and one back, so both signs of the offset are checked: at
// BEQ 10 + 3 = 13, at BRA 12 - 11 = 1.
TEST(ConversationWriter, SmallProgramMatchesHandEncoding) {
    ConversationAssembler a;
    a.stack(0x0200).function("print", 3).variable("npc_hp", 0x10);
    a.assemble("START\n"
               "again:            ; a comment; with a semicolon\n"
               "PUSHI \"Hi @GI16\"\n"
               "PUSHI 1\n"
               "CALLI print\n"
               "PUSHI $npc_hp\n"
               "BEQ done\n"
               "BRA again\n"
               "done:\n"
               "PUSHI_EFF -2\n"
               "EXIT\n");
    const Bytes expected = {
        0x00,                                                                        // format
        0x00, 0x02, 0x00, 0x00,                                                      // stack start 0x200
        0x02, 0x00, 0x00, 0x00,                                                      // two imports
        'p',  'r',  'i',  'n',  't', 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,       // print, function 3
        'n',  'p',  'c',  '_',  'h', 'p',  0x00, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, // npc_hp at 0x10
        0x01, 0x00, 0x00, 0x00,                                                      // one string
        'H',  'i',  ' ',  '@',  'G', 'I',  '1',  '6',  0x00, 0x10, 0x00, 0x00, 0x00, // 16 code words
        0x22, 0x00,                                                                  // 0 START
        0x16, 0x00, 0x00, 0x00,                                                      // 1 PUSHI string 0
        0x16, 0x00, 0x01, 0x00,                                                      // 3 PUSHI 1
        0x14, 0x00, 0x03, 0x00,                                                      // 5 CALLI 3
        0x16, 0x00, 0x10, 0x00,                                                      // 7 PUSHI 0x10
        0x10, 0x00, 0x03, 0x00, // 9 BEQ: operand at 10, done at 13
        0x12, 0x00, 0xF5, 0xFF, // 11 BRA: operand at 12, again at 1
        0x17, 0x00, 0xFE, 0xFF, // 13 PUSHI_EFF -2
        0x26, 0x00,             // 15 EXIT
    };
    const Bytes actual = encodeConversation(a.build());
    // Sizes must agree before the loop may index both. Comparing byte by byte then names the
    // position of the first difference.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i], actual[i]) << "first difference at byte " << i;
}

TEST(ConversationWriter, AssemblerRefusesWhatTheMachineCouldNotRun) {
    const char* const bad[] = {
        "FLY\n",           // no such mnemonic
        "PUSHI\n",         // operand missing
        "EXIT 3\n",        // operand where none belongs
        "JMP nowhere\n",   // no such label
        "CALLI print\n",   // not imported
        "PUSHI $npc_hp\n", // not imported
        "PUSHI 70000\n",   // not 16 bits
        "a:\na:\nEXIT\n",  // a label twice
    };
    for (const char* text : bad) {
        // A fresh assembler for each text, so that labels or code from one cannot make the next
        // one fail.
        ConversationAssembler a;
        // Either step may do the refusing: the exception counts whether assemble or build throws
        // it.
        EXPECT_THROW(a.assemble(text).build(), std::runtime_error) << text;
    }
    ConversationAssembler same;
    same.assemble("PUSHI \"x\"\nPUSHI \"y\"\nPUSHI \"x\"\nEXIT\n");
    const ConversationFile f = same.build();
    EXPECT_EQ(f.strings, (std::vector<std::string>{"x", "y"})) << "equal texts share one pool entry";
    // Word 5 is the operand of the third PUSHI, as each takes two words; 0 points back to "x".
    EXPECT_EQ(f.code[5], 0);
}

TEST(ConversationFiles, EveryGeneratedFileReadsToItsEndAndWalksCleanly) {
    const std::string demo = testsupport::binaryDir() + "/bin/uw1module";
    const std::string full = testsupport::binaryDir() + "/fullmodule";
    for (const auto& [folder, levels] : {std::pair{demo, demoLevels()}, std::pair{full, fullLevels()}}) {
        SCOPED_TRACE(folder);
        const std::set<std::string> named = conversationsNamed(levels);
        // Without this, an empty list of names and an empty folder would agree and the test would
        // pass having read nothing.
        ASSERT_FALSE(named.empty());
        std::set<std::string> present;
        for (const std::string& name : conversationFilesIn(folder)) {
            present.insert(name);
            ReadFile f;
            // Turns what the reader throws into a test failure that names the file.
            ASSERT_NO_THROW(f = readConversation(testsupport::readFile(folder + "/" + name))) << name;
            Walk walk;
            walkProgram(name, f, walk);
        }
        // Comparing whole sets catches both a named file that is absent and a written file that no
        // critter names.
        EXPECT_EQ(named, present) << "each critter's file is written, and no other";
    }
}

TEST(ConversationFiles, DemoProgramsTogetherUseEveryInstructionAndBuiltin) {
    const std::string demo = testsupport::binaryDir() + "/bin/uw1module";
    // Shared by the three programs, since no single one has to use everything.
    Walk walk;
    for (const char* name : {"conv_grubnik.bin", "conv_skarg.bin", "conv_troll.bin"}) {
        ReadFile f;
        ASSERT_NO_THROW(f = readConversation(testsupport::readFile(demo + "/" + name))) << name;
        walkProgram(name, f, walk);
    }
    for (const char* op : OPCODE_NAMES) {
        // The null entry has no name to look for and must be tested before a string is made from
        // it. RESPOND is exempt from having to appear.
        if (op && std::string(op) != "RESPOND") {
            EXPECT_TRUE(walk.opcodes.count(op)) << op << " is used by no demo program";
        }
    }
    EXPECT_EQ(walk.builtins, BUILTINS);
    // An exact match: a demo text that starts using "PS" fails here until the pair is added.
    EXPECT_EQ(walk.substitutions, (std::set<std::string>{"GI", "GS", "SI", "SS", "PI"}));
}

TEST(ConversationFiles, WrittenBytesAreTheProgramsOfTheGenerator) {
    // The files on disk are what the generator builds now, byte for byte.
    const std::string demo = testsupport::binaryDir() + "/bin/uw1module";
    // Each program is encoded afresh and compared with its file on disk. An absent file reads as
    // empty and so differs, and the loop still goes on to the remaining ones.
    for (const NamedConversation& c : demoConversations())
        EXPECT_EQ(testsupport::readFile(demo + "/" + c.file), asString(encodeConversation(c.program)))
            << c.file;
}
