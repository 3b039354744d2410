// Loading a conversation code file into the machine, the memory it sets up,
// and what the end of a conversation writes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ConversationTestSupport.h"
#include "core/Log.h"
#include "tests/core/CoreTestSupport.h"

using namespace convtest;

namespace {

// Turns pairs of hex digits into bytes. The index moves three characters at a time, two digits and
// one blank, so the pairs must be parted by exactly one blank; that is why the joined literals
// below end in one. A missing blank would shift the pairs after it.
std::string hex(const std::string& spaced) {
    std::string out;
    for (size_t i = 0; i + 1 < spaced.size() + 1; i += 3)
        out += char(std::stoi(spaced.substr(i, 2), nullptr, 16));
    return out;
}

} // namespace

// After one byte come a 32-bit stack start and a 32-bit import count, then for each import its
// name with a NUL, two bytes of kind and four of id, then the counted strings and the counted
// 16-bit code words, low byte first. That is 9 + 12 + 13 + 4 + 12 + 4 + 8 = 62 bytes.
TEST(UWDialogVMLoad, ByteLayoutGivesImportsPoolCodeAndGameValue) {
    coretest::CapturedLog log;
    const std::string file = hex("00 00 02 00 00 02 00 00 00 "
                                 "70 72 69 6E 74 00 00 00 01 00 00 00 "
                                 "6E 70 63 5F 68 70 00 01 00 10 00 00 00 "
                                 "01 00 00 00 48 65 6C 6C 6F 20 40 47 49 31 36 00 "
                                 "04 00 00 00 16 00 00 00 27 00 26 00");
    ASSERT_EQ(file.size(), 62u);
    RecordingHost host;
    host.values.hp = 42;
    std::unique_ptr<UWDialogVM> vm = makeVM(file, host);

    EXPECT_EQ(vm->sp, 0x0200);
    EXPECT_EQ(vm->stackStart, 0x0200);
    EXPECT_EQ(vm->pc, 0);
    EXPECT_EQ(vm->fp, 0xBAAD);
    EXPECT_EQ(vm->resultRegister, 0xBAAD);
    EXPECT_EQ(vm->callDepth, 1);
    EXPECT_EQ(vm->halted, 0);
    ASSERT_EQ(vm->imports.count, 2);
    EXPECT_EQ(vm->imports[0]->name, "print");
    EXPECT_EQ(vm->imports[0]->kind, 0u);
    EXPECT_EQ(vm->imports[0]->id, 1u);
    EXPECT_EQ(vm->imports[1]->name, "npc_hp");
    EXPECT_EQ(vm->imports[1]->kind, 1u);
    EXPECT_EQ(vm->imports[1]->id, 0x10u);
    ASSERT_EQ(vm->stringPool.count, 3);
    EXPECT_EQ(vm->stringPool[0], "Hello @GI16");
    EXPECT_EQ(vm->stringPool[1], "Bragit");
    EXPECT_EQ(vm->stringPool[2], "Avatar");
    // The file brings one string, index 0, and the load appends the critter's and the player's
    // names after it, so their indices depend on how many strings the file holds.
    EXPECT_EQ(vm->npcNameIndex, 1);
    EXPECT_EQ(vm->playerNameIndex, 2);
    ASSERT_EQ(vm->codeWordCount, 4);
    const u16 code[] = {0x16, 0x00, 0x27, 0x26};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(vm->code[i], code[i]) << "code word " << i;
    for (int a = 0; a < UWDialogVM::MEMORY_WORDS; ++a) {
        if (a != 0x10) {
            ASSERT_EQ(vm->memory[a], 0xBAAD) << "memory word " << a;
        }
    }
    EXPECT_EQ(vm->memory[0x10], 42);

    EXPECT_EQ(log.lines(), (std::vector<std::string>{"storing game global npc_hp=42 at stack=16",
                                                     "player index = 2, npcIndex = 1",
                                                     "dump of constant pool:", "string 0 = Hello @GI16",
                                                     "string 1 = Bragit", "string 2 = Avatar"}));

    // run gives the number of steps that went on, so the halting EXIT is not in it: PUSHI 0 and
    // SAY_OP make 2. Saying string 0 replaces @GI16 by the value of memory word 16, the 42 loaded
    // for npc_hp.
    EXPECT_EQ(run(*vm), 2);
    EXPECT_TRUE(vm->halted);
    EXPECT_EQ(host.journal, (std::vector<std::string>{"conversation ink Hello 42"}));
}

// 65541 is 0x10005; the cut to 16 bits leaves 5.
TEST(UWDialogVMLoad, StackStartKeepsItsLowSixteenBits) {
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(CodeFile().stack(65541).bytes(), host);
    EXPECT_EQ(vm->sp, 5);
    EXPECT_EQ(vm->stackStart, 5);
}

// Private variables fill the memory from word 0 and the imports are stored over them, so
// npc_attitude with id 1 replaces the 8 by 3. On the way back words 0 to 2 go to the host whatever
// import shares them: word 1 returns as private variable 1, while the attitude itself is merely
// reported as not set.
TEST(UWDialogVMLoad, PrivateVariablesComeInAndGoBack) {
    coretest::CapturedLog log;
    RecordingHost host;
    host.variableCount = 3;
    host.variables = {7, 8, 9};
    host.values.attitude = 3;
    CodeFile file;
    // The import lives inside the private range and overwrites word 1.
    file.variable("npc_attitude", 1).variable("mystery", 0x40);
    // Stored in the order 0, 2, 1, so that the journal's 0, 1, 2 shows that storeGlobals goes by
    // index and not by the order of the stores.
    file.store(0, 100).store(2, 300).store(1, 200).op(Op::EXIT);
    std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
    EXPECT_EQ(vm->memory[0], 7);
    EXPECT_EQ(vm->memory[1], 3);
    EXPECT_EQ(vm->memory[2], 9);
    EXPECT_EQ(vm->memory[3], 0xBAAD);
    EXPECT_EQ(vm->memory[0x40], 0);
    EXPECT_EQ(log.count("WARNING: Returning 0 as 'mystery'"), 1u);

    run(*vm);
    ASSERT_TRUE(vm->halted);
    host.journal.clear();
    vm->storeGlobals();
    EXPECT_EQ(host.variables, (std::vector<u16>{100, 200, 300}));
    EXPECT_EQ(host.journal, (std::vector<std::string>{"setNpcVariable 0 100", "setNpcVariable 1 200",
                                                      "setNpcVariable 2 300", "setNpcTalkedTo"}));
    EXPECT_EQ(log.count("Did not set 'npc_attitude' to 200"), 1u);
    EXPECT_EQ(log.count("Did not set 'mystery' to 0"), 1u);
}

// Taken as unsigned, 0xFFFF would mean 65,535 variables to load and write back. As -1 it gives an
// empty range both ways, but the critter is still marked as talked to.
TEST(UWDialogVMLoad, NegativeVariableCountMeansNone) {
    RecordingHost host;
    host.variableCount = 0xFFFF; // -1 as a signed 16-bit count
    std::unique_ptr<UWDialogVM> vm = makeVM(CodeFile().op(Op::EXIT).bytes(), host);
    // Without variables every word of the memory keeps the marker.
    int marked = 0;
    for (int i = 0; i < UWDialogVM::MEMORY_WORDS; ++i)
        marked += vm->memory[i] == 0xBAAD;
    EXPECT_EQ(marked, UWDialogVM::MEMORY_WORDS);
    run(*vm);
    host.journal.clear();
    vm->storeGlobals();
    EXPECT_EQ(host.journal, (std::vector<std::string>{"setNpcTalkedTo"}));
}

// 1 / 0 stops the machine with an error after word 0 has become 5. The write-back is the same as
// after an EXIT, so the 5 still reaches the host.
TEST(UWDialogVMLoad, ErrorHaltStillWritesBack) {
    RecordingHost host;
    host.variableCount = 1;
    host.variables = {1};
    std::unique_ptr<UWDialogVM> vm =
        makeVM(CodeFile().store(0, 5).op(Op::PUSHI, 1).op(Op::PUSHI, 0).op(Op::DIV).bytes(), host);
    run(*vm);
    ASSERT_TRUE(vm->halted);
    vm->storeGlobals();
    EXPECT_EQ(host.variables[0], 5);
    EXPECT_EQ(host.journal.back(), "setNpcTalkedTo");
}

// The file's strings take 0 to 2, the empty one included, so the names get 3 and 4. The variables
// npc_name and play_name hold these pool indices, not text, and a string added later gets the next
// index, 5.
TEST(UWDialogVMLoad, NamesAreTheLastTwoStrings) {
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(CodeFile()
                                                .string("a")
                                                .string("")
                                                .string("c")
                                                .variable("npc_name", 5)
                                                .variable("play_name", 6)
                                                .bytes(),
                                            host);
    ASSERT_EQ(vm->stringPool.count, 5);
    EXPECT_EQ(vm->stringPool[3], "Bragit");
    EXPECT_EQ(vm->stringPool[4], "Avatar");
    EXPECT_EQ(vm->memory[5], 3);
    EXPECT_EQ(vm->memory[6], 4);
    EXPECT_EQ(vm->addString("typed"), 5);
    EXPECT_EQ(vm->stringPool[5], "typed");
}

// Values are cut to 16 bits: -2 becomes 0xFFFE, 0x10000 becomes 0 and the level 0x20004 becomes 4.
// A name has to match in case too, so NPC_HP counts as unknown and gives 0 with a warning. Without
// strings in the file the two names sit at pool indices 0 and 1.
TEST(UWDialogVMLoad, GameValuesByName) {
    struct Row {
        const char* name;
        u16 expected;
    };
    const Row rows[] = {{"npc_hp", 0xFFFE}, {"npc_attitude", 2},  {"npc_whoami", 0},   {"npc_xhome", 17},
                        {"npc_yhome", 250}, {"dungeon_level", 4}, {"npc_talkedto", 1}, {"npc_name", 0},
                        {"play_name", 1},   {"NPC_HP", 0},        {"npc_gold", 0}};
    RecordingHost host;
    host.values.hp = -2;
    host.values.attitude = 2;
    host.values.whoAmI = 0x10000; // only the low 16 bits count
    host.values.homeX = 17;
    host.values.homeY = 250;
    host.values.talkedTo = 1;
    host.level = 0x20004;
    CodeFile file;
    for (int i = 0; i < int(std::size(rows)); ++i)
        file.variable(rows[i].name, 0x100 + i);
    coretest::CapturedLog log;
    std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
    for (int i = 0; i < int(std::size(rows)); ++i)
        EXPECT_EQ(vm->memory[0x100 + i], rows[i].expected) << rows[i].name;
    EXPECT_EQ(log.count("WARNING: Returning 0 as 'NPC_HP'"), 1u);
    EXPECT_EQ(log.count("WARNING: Returning 0 as 'npc_gold'"), 1u);
    EXPECT_EQ(log.count("storing game global npc_hp=65534 at stack=256"), 1u);
}

TEST(UWDialogVMLoad, FileEndingAfterImportsHasNoStringsNoCodeAndHalts) {
    coretest::CapturedLog log;
    std::string bytes = CodeFile().function("print", 1).string("never").op(Op::EXIT).bytes();
    // Keeps the leading byte, the stack start, the import count and one import record: "print"
    // with its NUL is 6 bytes, the kind 2 and the id 4. The missing string count reads as no
    // strings, so the pool has just the two names.
    bytes.resize(1 + 4 + 4 + 12);
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(bytes, host);
    EXPECT_EQ(vm->imports.count, 1);
    EXPECT_EQ(vm->stringPool.count, 2);
    EXPECT_EQ(vm->codeWordCount, 0);
    EXPECT_FALSE(vm->step());
    EXPECT_TRUE(vm->halted);
    EXPECT_EQ(log.lines().back(), "0000: UWDialogVM: no code at 0000, end of code");
}

// A count that is too large is cut with a warning and the load goes on. expectStrings includes the
// two appended names: the three bytes "hi" and NUL give 3 entries, and 3 + 2 is 5. In the last row
// three code bytes give 2 words, the second from a single byte.
TEST(UWDialogVMLoad, CountsBeyondTheFileReadWhatIsThere) {
    struct Row {
        i32 imports, strings, code;
        // Built with an explicit length where it has a NUL inside, since a plain literal would end
        // at the first one.
        std::string tail; // the bytes after the counts
        int expectImports, expectStrings, expectCode;
        const char* warning;
    };
    const Row rows[] = {
        {0x7FFFFFFF, 0, 0, "", 0, 2, 0,
         "WARNING: UWDialogVM - import count 2147483647 exceeds the file, 0 read"},
        // A record cut short is read as far as it goes.
        {5, 0, 0, std::string("ab\0\1", 4), 1, 2, 0,
         "WARNING: UWDialogVM - import count 5 exceeds the file, 1 read"},
        {0, 0x7FFFFFFF, 0, "", 0, 2, 0,
         "WARNING: UWDialogVM - string count 2147483647 exceeds the 65533 pool entries"},
        {0, 5, 0, std::string("hi\0", 3), 0, 5, 0,
         "WARNING: UWDialogVM - string count 5 exceeds the file, 3 read"},
        {0, 0, 0x7FFFFFFF, "", 0, 2, 0,
         "WARNING: UWDialogVM - code word count 2147483647 exceeds the 65536 addressable words"},
        {0, 0, 4, std::string("\x26\0\x26", 3), 0, 2, 2,
         "WARNING: UWDialogVM - code word count 4 exceeds the file, 2 read"},
    };
    for (const Row& row : rows) {
        coretest::CapturedLog log;
        std::string bytes(1, '\0');
        CodeFile::putInt(bytes, 0x100);
        CodeFile::putInt(bytes, row.imports);
        // The tail has to follow the first count that is not zero, because the records stand right
        // behind their count. Later counts are left out then, or their bytes would be read as
        // records.
        if (row.imports == 0) {
            CodeFile::putInt(bytes, row.strings);
            if (row.strings == 0)
                CodeFile::putInt(bytes, row.code);
        }
        bytes += row.tail;
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = makeVM(bytes, host);
        EXPECT_EQ(vm->imports.count, row.expectImports) << row.warning;
        EXPECT_EQ(vm->stringPool.count, row.expectStrings) << row.warning;
        EXPECT_EQ(vm->codeWordCount, row.expectCode) << row.warning;
        std::vector<std::string> lines = log.lines();
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), row.warning) != lines.end()) << row.warning;
    }
}

TEST(UWDialogVMLoad, PartsCutShortReadAsFarAsTheyGo) {
    // Import "ab" of kind 1 whose id is missing; then code of EXIT and a
    // word of which one byte is there.
    std::string bytes(1, '\0');
    CodeFile::putInt(bytes, 0);
    CodeFile::putInt(bytes, 1);
    bytes += std::string("ab\0\1", 4);
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(bytes, host);
    ASSERT_EQ(vm->imports.count, 1);
    EXPECT_EQ(vm->imports[0]->name, "ab");
    EXPECT_EQ(vm->imports[0]->kind, 1u);
    // A missing id reads as all ones. As an address it is cut to 0xFFFF, and since "ab" is no
    // known game value, that word gets 0 in place of the marker.
    EXPECT_EQ(vm->imports[0]->id, 0xFFFFFFFFu);
    EXPECT_EQ(vm->memory[0xFFFF], 0);

    bytes = std::string(1, '\0');
    CodeFile::putInt(bytes, 0);
    CodeFile::putInt(bytes, 0);
    CodeFile::putInt(bytes, 0);
    CodeFile::putInt(bytes, 2);
    bytes += std::string("\x26\0\x16", 3);
    vm = makeVM(bytes, host);
    ASSERT_EQ(vm->codeWordCount, 2);
    EXPECT_EQ(vm->code[0], UWDialogVM::EXIT);
    // Half a word is not padded with zero: the byte 0x16 alone gives 0xFFFF, not PUSHI, whereas
    // the import's kind above was read from its first byte alone.
    EXPECT_EQ(vm->code[1], 0xFFFF);
}

// A file of that many empty strings and no code.
std::string fileOfStrings(int strings) {
    std::string bytes(1, '\0');
    CodeFile::putInt(bytes, 0);
    CodeFile::putInt(bytes, 0);
    CodeFile::putInt(bytes, strings);
    // An empty string is nothing but its NUL, so this many zero bytes are this many strings. The
    // file ends there, without a code count.
    bytes += std::string(size_t(strings), '\0');
    return bytes;
}

// Of 65,543 strings 65,533 are kept, at indices 0 to 65532. The names follow at 65533 and 65534,
// which leaves index 65535, the last a 16-bit word can hold, for a typed answer.
TEST(UWDialogVMLoad, PoolKeepsRoomForTheNames) {
    coretest::CapturedLog log;
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(fileOfStrings(UWDialogVM::MAX_FILE_STRINGS + 10), host);
    EXPECT_EQ(vm->stringPool.count, UWDialogVM::MEMORY_WORDS - 1);
    EXPECT_EQ(vm->npcNameIndex, 65533);
    EXPECT_EQ(vm->playerNameIndex, 65534);
    EXPECT_EQ(vm->stringPool[65534], "Avatar");
    EXPECT_EQ(log.count("WARNING: UWDialogVM - string count 65543 exceeds the 65533 pool entries"), 1u);
}

TEST(UWDialogVMLoad, FullPoolKeepsItsLastSlotForTheTypedAnswer) {
    // As many strings as the pool has room for beside the two names: the
    // typed answers would take index 65,536, which is string 0.
    coretest::CapturedLog log;
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(fileOfStrings(UWDialogVM::MEMORY_WORDS - 2), host);
    EXPECT_EQ(log.count("WARNING: UWDialogVM - string count 65534 exceeds the 65533 pool entries"), 1u);
    for (const char* typed : {"yes", "no", "maybe"}) {
        const u16 index = vm->addString(typed);
        EXPECT_EQ(index, 65535) << typed;
        EXPECT_EQ(vm->stringPool[index], typed);
        EXPECT_EQ(vm->stringPool[0], "") << "no answer takes the place of another string";
        EXPECT_EQ(vm->stringPool[65534], "Avatar");
    }
    // A pool with room left appends as before.
    std::unique_ptr<UWDialogVM> small = makeVM(fileOfStrings(3), host);
    EXPECT_EQ(small->addString("yes"), 5);
    EXPECT_EQ(small->addString("no"), 6);
}

TEST(UWDialogVMLoad, PoolDumpLinesAreWhatTheirFormatGives) {
    // Texts with the format's own characters, one that fills a log line and
    // one past it (cut where every log line is cut), numbered past 9.
    std::vector<std::string> texts = {"100% sure", "%s %i %04x", std::string(1010, 'a'),
                                      std::string(3000, 'b')};
    for (int i = 0; i < 8; ++i)
        texts.push_back("line " + std::to_string(i));
    CodeFile file;
    for (const std::string& text : texts)
        file.string(text);
    coretest::CapturedLog log;
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
    // The pool as loaded, the critter's and the player's names after it.
    ASSERT_EQ(vm->stringPool.count, static_cast<int>(texts.size()) + 2);
    std::vector<std::string> expected;
    for (int i = 0; i < vm->stringPool.count; ++i) {
        if (i < static_cast<int>(texts.size())) {
            EXPECT_EQ(vm->stringPool[i], texts[static_cast<size_t>(i)]);
        }
        char line[LOG_MESSAGE_CHARS + 1];
        // snprintf keeps at most LOG_MESSAGE_CHARS characters plus the NUL, the same cut as in the
        // log. The texts go in as arguments, so a % in them must come out unchanged.
        std::snprintf(line, sizeof(line), "string %i = %s", i, vm->stringPool[i].c_str());
        expected.push_back(line);
    }
    std::vector<std::string> lines = log.lines();
    const auto dump = std::find(lines.begin(), lines.end(), "dump of constant pool:");
    ASSERT_NE(dump, lines.end());
    // Compared to the end of the log, so the dump has to be the last thing the load writes.
    EXPECT_EQ(std::vector<std::string>(dump + 1, lines.end()), expected);
    EXPECT_EQ(expected[3].size(), static_cast<size_t>(LOG_MESSAGE_CHARS));
}

// The load writes a warning and a storing line for an unknown name, storeGlobals a line for what
// it did not set. The code is a lone EXIT, so the words still hold 0 then. npc_hpx and npc_h must
// not pass for npc_hp: a name has to match in full.
TEST(UWDialogVMLoad, GlobalsLinesAreWhatTheirFormatsGive) {
    // Names with the format's own characters, a game value's name with one
    // more letter and one fewer, one that fills a log line with the rest of
    // the line and one past it (cut where every log line is cut).
    const std::vector<std::string> names = {"100%s %i", "npc_hpx", "npc_h", std::string(1000, 'n'),
                                            std::string(3000, 'm')};
    CodeFile file;
    for (size_t i = 0; i < names.size(); ++i)
        file.variable(names[i], 0x300 + static_cast<i32>(i));
    file.variable("npc_whoami", 0x3FF).op(Op::EXIT);
    coretest::CapturedLog log;
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
    run(*vm);
    vm->storeGlobals();
    // Serves all three formats, since printf ignores arguments left over. The precision cuts the
    // name to LOG_MESSAGE_CHARS, which leaves room in the buffer for the rest; as the final cut
    // has the same length, the result equals that of the uncut name.
    auto formatted = [](const char* format, const std::string& name, int a, int b) {
        // The whole text, then the log's cut.
        char line[2 * LOG_MESSAGE_CHARS];
        std::snprintf(line, sizeof(line), format, LOG_MESSAGE_CHARS, name.c_str(), a, b);
        return std::string(line).substr(0, LOG_MESSAGE_CHARS);
    };
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].substr(0, 16));
        const int id = 0x300 + static_cast<int>(i);
        EXPECT_EQ(log.count(formatted("WARNING: Returning 0 as '%.*s'", names[i], 0, 0)), 1u);
        EXPECT_EQ(log.count(formatted("storing game global %.*s=%i at stack=%i", names[i], 0, id)), 1u);
        EXPECT_EQ(log.count(formatted("Did not set '%.*s' to %i", names[i], 0, 0)), 1u);
    }
    EXPECT_EQ(log.count("WARNING: Returning 0 as 'npc_whoami'"), 0u);
    EXPECT_EQ(log.count(formatted("storing game global %.*s=%i at stack=%i", "npc_whoami",
                                  static_cast<u16>(host.values.whoAmI), 0x3FF)),
              1u);
    EXPECT_EQ(formatted("Did not set '%.*s' to %i", names[4], 0, 0).size(),
              static_cast<size_t>(LOG_MESSAGE_CHARS));
}
