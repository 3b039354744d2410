// The built-in functions by import name, their argument convention, what
// each does to the host, "@" substitution and item ids to object types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "ConversationTestSupport.h"
#include "tests/core/CoreTestSupport.h"

using namespace convtest;

namespace {

// The order matters: FunctionsAreFoundByKindAndId calls id 3 as a literal and expects print, and
// machine() gives the variable "shadow" that same id. A name put in before print would move print
// to id 4 and break that test. New names go at the end.
const char* const BUILTIN_NAMES[] = {
    "babl_menu",     "babl_fmenu", "print",       "babl_ask",     "compare",
    "random",        "contains",   "get_quest",   "set_quest",    "sex",
    "take_from_npc", "gronk_door", "find_barter", "give_ptr_npc", "set_likes_dislikes"};

// Import id of a built-in: its place in the list above, from 1; a variable
// import shares id 3 to show that only functions are called.
u16 idOf(const std::string& name) {
    for (int i = 0; i < int(std::size(BUILTIN_NAMES)); ++i)
        if (name == BUILTIN_NAMES[i])
            return u16(i + 1);
    // No import of machine() has id 0, so a misspelt name in a row leads to the machine's "could
    // not find imported function" warning and a halt, not to some other built-in.
    return 0;
}

// Builds a machine that knows the built-ins by the ids of idOf. The imports already in file come
// ahead of the built-ins, and its strings ahead of the given ones, so a test can add its own
// first. The pool of the finished machine is two entries longer than the strings written here: the
// bounds errors below report max=4 for two strings, and index 2 is then the npc's name from the
// host.
std::unique_ptr<UWDialogVM> machine(RecordingHost& host, const std::vector<std::string>& strings,
                                    CodeFile file = {}) {
    // The variable comes before the functions, so a look-up that matched on the id alone would
    // meet "shadow" before print.
    file.variable("shadow", 3);
    for (const char* name : BUILTIN_NAMES)
        file.function(name, idOf(name));
    for (const std::string& s : strings)
        file.string(s);
    return makeVM(file.bytes(), host);
}

// The calling convention: memory[sp] is the count, memory[sp - i] the
// address of argument i, which lives in words 0x1000 + i.
void setArguments(UWDialogVM& vm, const std::vector<u16>& values) {
    // sp itself is not moved: the words are laid out as if the code had just pushed them, the last
    // argument's address first and the count last. For {0, 5, 3} that gives memory[sp] = 3,
    // memory[sp - 1] = 0x1001 and memory[0x1001] = 0. print is the exception, as it takes the word
    // at sp - 1 for the index itself, so its tests write that word on their own.
    vm.memory[vm.sp] = u16(values.size());
    for (size_t i = 1; i <= values.size(); ++i) {
        // The cast wraps the address within the 16 bits of a machine word, because the subtraction
        // is done in a wider type.
        vm.memory[u16(vm.sp - i)] = u16(0x1000 + i);
        vm.memory[0x1000 + i] = values[i - 1];
    }
}

// What the host receives for one trace line: the same text twice, first in the conversation and
// then among the messages, both in white. Tests that count traces must therefore count only one of
// the two.
std::vector<std::string> trace(const std::string& text) {
    return {"conversation white " + text, "message white " + text};
}

// The first list is taken by value and extended, so calls can be nested to spell out a journal in
// the order of its calls.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Runs each built-in once on a fresh host and machine, and checks the result register, the host's
// journal and that the machine did not halt. The journal is compared whole, so an additional host
// call or a changed order fails the row too.
TEST(UWDialogVMBuiltins, EffectsResultsAndTraces) {
    struct Row {
        const char* builtin;
        std::vector<u16> args;
        u16 result;
        std::vector<std::string> journal;
    };
    // The value the result register holds before a built-in sets it, the same word (47789) that
    // fills unused memory. A row with this result says that the built-in leaves the register
    // alone.
    const u16 UNCHANGED = 0xBAAD;
    const Row rows[] = {
        {"compare", {0, 1}, 1, trace("check: ('hello' == 'hello') == true")},
        {"compare", {0, 2}, 0, trace("check: ('hello' == 'the key') == false")},
        {"contains", {2, 3}, 1, trace("check: does 'the key' contain 'key' == 1")},
        {"contains", {3, 2}, 0, trace("check: does 'key' contain 'the key' == 0")},
        {"random", {1}, 1, trace("in_random = 1")},
        {"random", {6}, 2, trace("in_random = 2")},
        {"random", {0}, 1, trace("in_random = 1")},
        {"get_quest", {5}, 9, join({"questFlag 5"}, trace("in_get_quest(5) == 9"))},
        {"get_quest", {300}, 0, join({"questFlag 300"}, trace("in_get_quest(300) == 0"))},
        {"set_quest",
         {0x1FF, 7},
         UNCHANGED,
         join({"setQuestFlag 7 255"}, trace("in_set_quest - flag 7 = 511"))},
        {"sex", {0, 1}, 1, {}},
        {"find_barter", {77}, 25, trace("in_find_barter: ID = 77")},
        {"give_ptr_npc", {3, 4}, UNCHANGED, trace("in_give_ptr_npc: quant = 3 pos = 4")},
        {"babl_ask", {}, UNCHANGED, {"beginTextInput"}},
        {"gronk_door", {0, 5, 3}, UNCHANGED, {"findDoorAt 3 5", "openDoor 99"}},
        {"gronk_door", {2, 5, 3}, UNCHANGED, {"findDoorAt 3 5", "closeDoor 99"}},
        {"gronk_door", {0, 3, 5}, UNCHANGED, {"findDoorAt 5 3"}},
    };
    // The rows share one setting. Quest flag 5 is 9, so get_quest(5) gives 9, while flag 300 is
    // not in the map and gives 0. The set_quest row stores 511, which the host receives as 255 in
    // a u8 while the trace still shows 511.
    for (const Row& row : rows) {
        RecordingHost host;
        host.questFlags[5] = 9;
        // With 13 from the host, random(6) gives 13 % 6 + 1 = 2 and random(1) gives 1. random(0)
        // has no remainder to take and must still give 1.
        host.randomValue = 13;
        TestObject door(OBJECT_DOOR, 99);
        // The door is at x = 3, y = 5, and gronk_door takes y before x: the arguments {0, 5, 3}
        // look at (3, 5) and open it. The row with {0, 3, 5} looks at (5, 3), finds nothing, and
        // expects neither a door call nor a halt.
        host.doors[{3, 5}] = &door;
        std::unique_ptr<UWDialogVM> vm = machine(host, {"Hello", "hello", "The Key", "key"});
        setArguments(*vm, row.args);
        vm->callIntrinsic(idOf(row.builtin));
        EXPECT_FALSE(vm->halted) << row.builtin;
        EXPECT_EQ(vm->resultRegister, row.result) << row.builtin;
        EXPECT_EQ(host.journal, row.journal) << row.builtin;
    }
}

// Checks the log of a call line by line, where the test above checks the host. gronk_door has no
// door to find here, and its line is expected all the same.
TEST(UWDialogVMBuiltins, LogLinesOfTheCall) {
    struct Row {
        const char* builtin;
        std::vector<u16> args;
        std::vector<std::string> log;
    };
    const Row rows[] = {
        {"sex", {0, 1}, {"Calling intrinsic: sex", "in_sec female: 0000 (she)", "in_sec male: 0001 (he)"}},
        {"gronk_door", {1, 5, 3}, {"Calling intrinsic: gronk_door", "Gronk_door: (3,5) - 1"}},
        {"compare", {0, 0}, {"Calling intrinsic: compare", "check: ('she' == 'she') == true"}},
        {"print", {1}, {"Calling intrinsic: print", "Printing: he"}},
    };
    for (const Row& row : rows) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = machine(host, {"she", "he"});
        setArguments(*vm, row.args);
        if (std::string(row.builtin) == "print")
            vm->memory[u16(vm->sp - 1)] = row.args[0]; // print's index stands there itself
        // The capture starts after the machine is built, so that the exact comparison below sees
        // the lines of this one call and nothing that the building may have logged.
        coretest::CapturedLog log;
        vm->callIntrinsic(idOf(row.builtin));
        EXPECT_EQ(log.lines(), row.log) << row.builtin;
    }
}

// print needs a count of exactly 1 and sex of exactly 2. One too few and one too many both halt
// the machine with a warning, before the result register or the host is touched.
TEST(UWDialogVMBuiltins, CountChecksOfPrintAndSexHalt) {
    struct Row {
        const char* builtin;
        u16 count;
        const char* warning;
    };
    const Row rows[] = {{"print", 0, "WARNING: in_print() with argCount != 1 (0)"},
                        {"print", 2, "WARNING: in_print() with argCount != 1 (2)"},
                        {"sex", 1, "WARNING: in_sex() with argCount != 2 (1)"},
                        {"sex", 3, "WARNING: in_sex() with argCount != 2 (3)"}};
    for (const Row& row : rows) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = machine(host, {"a", "b"});
        // Three good arguments are laid out first and the count alone is then overwritten, so
        // nothing but the count can be the reason for the halt.
        setArguments(*vm, {0, 1, 0});
        vm->memory[vm->sp] = row.count;
        coretest::CapturedLog log;
        vm->callIntrinsic(idOf(row.builtin));
        EXPECT_TRUE(vm->halted) << row.warning;
        EXPECT_EQ(vm->resultRegister, 0xBAAD) << row.warning;
        EXPECT_TRUE(host.journal.empty()) << row.warning;
        EXPECT_EQ(log.count(row.warning), 1u) << row.warning;
    }
}

// Index 1 is pushed directly and leads to pool string 1, whose code @GI3 reads memory[3]. The log
// order shows the steps: the call, the value fetched by the substitution, then the finished text
// with 40 in it.
TEST(UWDialogVMBuiltins, PrintTakesTheIndexItselfAndSubstitutes) {
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = machine(host, {"zero", "Gold: @GI3 coins"});
    vm->memory[3] = 40;
    vm->memory[vm->sp] = 1;
    vm->memory[u16(vm->sp - 1)] = 1; // the index, not its address
    coretest::CapturedLog log;
    vm->callIntrinsic(idOf("print"));
    EXPECT_FALSE(vm->halted);
    EXPECT_EQ(host.journal, std::vector<std::string>{"conversation ink Gold: 40 coins"});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Calling intrinsic: print", "global value 3 = 40",
                                                     "Printing: Gold: 40 coins"}));
}

// Look-up goes by kind and id, and then by the import's name: an id that no function has and a
// name that no built-in has both halt, but only the unknown name is also traced to the host.
TEST(UWDialogVMBuiltins, FunctionsAreFoundByKindAndId) {
    struct Row {
        u16 id;
        bool halts;
        std::vector<std::string> log;
        std::vector<std::string> journal;
    };
    const Row rows[] = {
        // Id 3 also names a variable import; the function wins.
        {3, false, {"Calling intrinsic: print", "Printing: b"}, {"conversation ink b"}},
        {200, true, {"WARNING: UWDialogVM - could not find imported function 200"}, {}},
        {40,
         true,
         {"Calling intrinsic: barter", "Unhandled intrinsic: barter"},
         trace("Unhandled intrinsic: barter")},
        // The first of two functions with one id.
        {41,
         false,
         {"Calling intrinsic: find_barter", "in_find_barter: ID = 1"},
         trace("in_find_barter: ID = 1")},
    };
    for (const Row& row : rows) {
        RecordingHost host;
        CodeFile file;
        // These stand before the imports of machine(). Two functions share id 41, and babl_ask
        // would show itself by "beginTextInput" in the journal if the later one were taken.
        file.function("barter", 40).function("find_barter", 41).function("babl_ask", 41);
        std::unique_ptr<UWDialogVM> vm = machine(host, {"a", "b"}, file);
        // One argument that is 1 both as print's index and as a value.
        vm->memory[vm->sp] = 1;
        vm->memory[u16(vm->sp - 1)] = 1;
        vm->memory[1] = 1;
        coretest::CapturedLog log;
        vm->callIntrinsic(row.id);
        EXPECT_EQ(bool(vm->halted), row.halts) << row.id;
        EXPECT_EQ(log.lines(), row.log) << row.id;
        EXPECT_EQ(host.journal, row.journal) << row.id;
    }
}

// The two menus read the same list but give different values. babl_menu numbers its answers by
// place from 1 and ignores the flags; babl_fmenu leaves out answers whose flag is 0 and gives the
// string index as the value.
TEST(UWDialogVMBuiltins, MenusListAnswersWithTheirValues) {
    std::vector<std::string> strings;
    for (int i = 0; i < 12; ++i)
        strings.push_back("s" + std::to_string(i));
    // This becomes pool string 12, logged as 000c. The log shows it as it stands in the pool, and
    // the menu shows it after substitution.
    strings.push_back("Hi @GI3");

    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = machine(host, strings);
    vm->memory[3] = 40;
    // A list holds string indices and ends with a 0, so pool string 0 cannot be offered in a menu.
    // The flags run beside it, one word for each answer, and need no end mark of their own.
    const u16 list = 0x0800, flags = 0x0900;
    vm->memory[list] = 12;
    vm->memory[list + 1] = 7;
    vm->memory[list + 2] = 0;
    vm->memory[flags] = 1;
    vm->memory[flags + 1] = 0;
    vm->memory[vm->sp] = 1;
    vm->memory[u16(vm->sp - 1)] = list;
    vm->memory[u16(vm->sp - 2)] = flags;
    coretest::CapturedLog log;
    vm->callIntrinsic(idOf("babl_menu"));
    EXPECT_EQ(host.journal, std::vector<std::string>{"showAnswers [1 Hi 40] [2 s7]"});
    // Compared before the second call, because the log goes on collecting until the test ends.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Calling intrinsic: babl_menu", "adding possible answer: 000c (Hi @GI3)",
                               "global value 3 = 40", "adding possible answer: 0007 (s7)"}));
    // Only the count changes: both addresses are still in place below sp, and babl_fmenu is the
    // one that uses the second. Its one answer left has the value 12, the string index, where
    // babl_menu gave it 1.
    vm->memory[vm->sp] = 2;
    vm->callIntrinsic(idOf("babl_fmenu"));
    EXPECT_EQ(host.journal.back(), "showAnswers [12 Hi 40]");
    EXPECT_EQ(log.count("skipping unavailable answer: 0007 (s7)"), 1u);
    EXPECT_FALSE(vm->halted);
    EXPECT_EQ(vm->resultRegister, 0xBAAD);
}

// A menu with nothing to choose would leave the player without an answer to give. The host is
// therefore not called at all, and the code gets 0 as if it were the answer, with a warning in the
// log and no halt.
TEST(UWDialogVMBuiltins, EmptyMenuAnswersZeroAndGoesOn) {
    for (const char* builtin : {"babl_menu", "babl_fmenu"}) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = machine(host, {"a", "b"});
        const u16 list = 0x0800, flags = 0x0900;
        // babl_menu: the list ends at once; babl_fmenu: its one answer is unavailable.
        vm->memory[list] = std::string(builtin) == "babl_menu" ? 0 : 1;
        vm->memory[list + 1] = 0;
        vm->memory[flags] = 0;
        // The count at memory[sp] is not set here: the menus are expected to work from the
        // addresses of their lists alone.
        vm->memory[u16(vm->sp - 1)] = list;
        vm->memory[u16(vm->sp - 2)] = flags;
        coretest::CapturedLog log;
        vm->callIntrinsic(idOf(builtin));
        EXPECT_TRUE(host.journal.empty()) << builtin;
        EXPECT_EQ(vm->resultRegister, 0) << builtin;
        EXPECT_FALSE(vm->halted) << builtin;
        EXPECT_EQ(log.count("WARNING: UWDialogVM - " + std::string(builtin) + " without answers, result 0"),
                  1u);
    }
}

// Lists longer than the bound keep their first answers and lose the rest with one warning. For
// babl_fmenu the bound counts the answers offered, not the list positions passed.
TEST(UWDialogVMBuiltins, MenusKeepTheirFirstAnswersUpToTheBound) {
    struct Row {
        const char* builtin;
        int unavailable, available; // list positions, the unavailable first
        int kept;
    };
    const Row rows[] = {
        {"babl_menu", 0, 12, 12},
        {"babl_menu", 0, 40, UWDialogVM::MAX_MENU_ANSWERS},
        // The answers left out take no room of the menu.
        {"babl_fmenu", 20, 12, 12},
        {"babl_fmenu", 20, 40, UWDialogVM::MAX_MENU_ANSWERS},
    };
    static_assert(UWDialogVM::MAX_MENU_ANSWERS >= 10, "the screen shows ten answers or more");
    for (const Row& row : rows) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = machine(host, {"a", "b", "c"});
        const u16 list = 0x0800, flags = 0x0900;
        const int positions = row.unavailable + row.available;
        for (int k = 0; k < positions; ++k) {
            // The indices go round 1, 2, 3 and never reach 0, which would end the list early.
            vm->memory[list + k] = u16(1 + k % 3);
            vm->memory[flags + k] = k >= row.unavailable;
        }
        vm->memory[list + positions] = 0;
        vm->memory[u16(vm->sp - 1)] = list;
        vm->memory[u16(vm->sp - 2)] = flags;
        coretest::CapturedLog log;
        vm->callIntrinsic(idOf(row.builtin));
        const std::string what = std::string(row.builtin) + " " + std::to_string(positions);
        ASSERT_EQ(host.menus.size(), 1u) << what;
        ASSERT_EQ(host.menus[0]->count, row.kept) << what;
        for (int i = 0; i < row.kept; ++i) {
            const int position = row.unavailable + i;
            // Only the babl_fmenu rows have unavailable answers, so this tells the two kinds of
            // value apart. For babl_fmenu the first answer kept is at position 20 and has the
            // string index 1 + 20 % 3 = 3; for babl_menu position 0 has the value 1.
            const bool fmenu = row.unavailable > 0;
            EXPECT_EQ((*host.menus[0])[i]->value, fmenu ? 1 + position % 3 : position + 1)
                << what << " " << i;
        }
        const std::string warning = "WARNING: UWDialogVM - " + std::string(row.builtin) + " with more than " +
                                    std::to_string(UWDialogVM::MAX_MENU_ANSWERS) +
                                    " answers, the rest dropped";
        // The warning is due only where something was dropped: 12 available answers of 12 kept
        // give none, although 20 others were left out as unavailable.
        EXPECT_EQ(log.count(warning), row.kept < row.available ? 1u : 0u) << what;
    }
}

// What the code may show between two answers of the player has a bound, one for characters of text
// and one for trace lines. Each row goes past its own bound, asks a question and shows one line
// more, which must come through because the question starts the counts again.
TEST(UWDialogVMBuiltins, TextsAndTracesOfATurnStopAtTheirBoundsWithOneWarning) {
    struct Row {
        const char* name;
        // The code that says or traces once, done 1,100 times, then once more
        // after a typed question.
        std::function<void(CodeFile&)> once;
        std::string journalLine;
        int keptBeforeQuestion;
        std::string warning;
    };
    // A length of 100 makes the sum simple: each text costs 101, and 65536 / 101 gives 648 texts
    // kept, well below the 1,100 that are said.
    const std::string text(100, 't');
    const Row rows[] = {
        {"texts", [](CodeFile& f) { f.op(Op::PUSHI, 0).op(Op::SAY_OP); }, "conversation ink " + text,
         // Each text takes its characters and its line.
         UWDialogVM::MAX_TEXT_PER_TURN / int(text.size() + 1),
         "WARNING: UWDialogVM - more than 65536 characters of text since the player's last answer, the rest "
         "dropped"},
        {"traces",
         [](CodeFile& f) {
             // Pushes the address of the argument and the count, calls, and takes both off again.
             // Without the two POPs, 1,100 repetitions would pile up 2,200 words on the stack.
             f.op(Op::PUSHI, 0x0301).op(Op::PUSHI, 1).op(Op::CALLI, 1).op(Op::POP).op(Op::POP);
         },
         "message white in_find_barter: ID = 7", UWDialogVM::MAX_TRACE_LINES_PER_TURN,
         "WARNING: UWDialogVM - more than 1000 trace lines since the player's last answer, the rest dropped"},
    };
    for (const Row& row : rows) {
        CodeFile file;
        file.function("find_barter", 1).function("babl_ask", 2).string(text);
        file.store(0x0301, 7);
        for (int i = 0; i < 1100; ++i)
            row.once(file);
        // babl_ask with a count of 0. No answer is ever typed in this test: the same run goes on
        // past the question to EXIT, and the call alone is enough to begin a new turn.
        file.op(Op::PUSHI, 0).op(Op::CALLI, 2).op(Op::POP);
        row.once(file);
        file.op(Op::EXIT);
        coretest::CapturedLog log;
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
        run(*vm, 100000);
        EXPECT_TRUE(vm->halted) << row.name;
        const auto question = std::find(host.journal.begin(), host.journal.end(), "beginTextInput");
        ASSERT_NE(question, host.journal.end()) << row.name;
        // Counts only the lines before the question. For the traces the expected line is the
        // "message" one of the pair, so each trace counts once.
        EXPECT_EQ(std::count(host.journal.begin(), question, row.journalLine), row.keptBeforeQuestion)
            << row.name;
        EXPECT_EQ(std::count(question, host.journal.end(), row.journalLine), 1) << "a new turn, " << row.name;
        // One warning for the whole run: the hundreds of lines dropped after the first add no
        // more, and the single line of the new turn stays within the bound.
        EXPECT_EQ(log.count(row.warning), 1u) << row.name;
    }
}

// Checks both the answer and the work done for it. In "aaab" the part "aab" fails at its third
// letter; a search that went on from there would see only "ab" and miss the match that starts at
// the second letter.
TEST(UWDialogVMBuiltins, ContainsFindsPartsThatOverlapThemselvesInLinearTime) {
    struct Row {
        std::string text, part;
        u16 found;
    };
    // The last: a part that matches almost everywhere but never whole, in
    // a text twice its length. A linear search compares at most three times
    // the two lengths; searching it afresh at every place compares about 2e11
    // characters. Its time is benchmarked.
    const Row rows[] = {
        {"aaab", "aab", 1},
        {"ababab", "abab", 1},
        {"abab", "abc", 0},
        {"xyzabcabd", "abcabd", 1},
        {std::string(800000, 'a'), std::string(399999, 'a') + "b", 0},
    };
    for (const Row& row : rows) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = machine(host, {row.text, row.part});
        setArguments(*vm, {0, 1});
        // The counter belongs to the class and runs on through all machines, so only the
        // difference over this call says anything.
        const u64 before = UWDialogVM::charactersCompared;
        vm->callIntrinsic(idOf("contains"));
        EXPECT_LE(UWDialogVM::charactersCompared - before, 3 * (row.text.size() + row.part.size()))
            << row.part.size();
        // The failure message gets the first ten characters of the part, because one of the parts
        // is 400,000 long.
        EXPECT_EQ(vm->resultRegister, row.found) << row.part.substr(0, 10);
    }
}

// With two strings written the pool has 4 entries, so 4 is the first index outside and 3 the last
// inside. A bad index must halt the machine before anything reaches the host.
TEST(UWDialogVMBuiltins, StringIndicesOutsideThePoolHalt) {
    struct Row {
        const char* builtin;
        std::function<void(UWDialogVM&)> setup;
        const char* error;
    };
    const Row rows[] = {
        {"compare",
         [](UWDialogVM& vm) {
             // The first index is good and only the second is bad, so both arguments have to be
             // checked. The contains row has them the other way round.
             setArguments(vm, {0, 4});
         },
         "ERROR: argument to 'compare' is out of bounds (index=4, max=4)"},
        {"contains",
         [](UWDialogVM& vm) {
             setArguments(vm, {0xFFFF, 0});
         },
         "ERROR: argument to 'contains' is out of bounds (index=65535, max=4)"},
        {"sex",
         [](UWDialogVM& vm) {
             setArguments(vm, {0, 9});
         },
         "ERROR: argument to 'sex' is out of bounds (index=9, max=4)"},
        {"print",
         [](UWDialogVM& vm) {
             vm.memory[vm.sp] = 1;
             vm.memory[u16(vm.sp - 1)] = 4;
         },
         "ERROR: argument to 'print' is out of bounds (index=4, max=4)"},
        {"babl_menu",
         [](UWDialogVM& vm) {
             vm.memory[u16(vm.sp - 1)] = 0x800;
             vm.memory[0x800] = 1;
             // The answer before this one is good. The journal must stay empty even so: a menu is
             // shown whole or not at all.
             vm.memory[0x801] = 5;
             vm.memory[0x802] = 0;
         },
         "ERROR: argument to 'babl_menu' is out of bounds (index=5, max=4)"},
        {"babl_fmenu",
         [](UWDialogVM& vm) {
             vm.memory[u16(vm.sp - 1)] = 0x800;
             vm.memory[u16(vm.sp - 2)] = 0x900;
             vm.memory[0x800] = 7;
             vm.memory[0x801] = 0;
         },
         "ERROR: argument to 'babl_fmenu' is out of bounds (index=7, max=4)"},
    };
    for (const Row& row : rows) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = machine(host, {"a", "b"});
        row.setup(*vm);
        coretest::CapturedLog log;
        vm->callIntrinsic(idOf(row.builtin));
        EXPECT_TRUE(vm->halted) << row.builtin;
        EXPECT_TRUE(host.journal.empty()) << row.builtin;
        EXPECT_EQ(log.count(row.error), 1u) << row.builtin;
    }
}

// A list of menu answers normally ends at a 0. This test fills all of memory so that there is
// none, and starts lists near the bottom, eight words before the end and on the very last word.
TEST(UWDialogVMBuiltins, ListWithoutEndMarkerEndsWithTheMemory) {
    struct Row {
        u16 address;
        int words;
    };
    // No 0 anywhere in memory: the list runs to the last word and never on
    // round to address 0; the menu keeps its first answers.
    const Row rows[] = {{0x0001, UWDialogVM::MEMORY_WORDS - 1}, {0xFFF8, 8}, {0xFFFF, 1}};
    for (const Row& row : rows) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = machine(host, {"a", "b"});
        // The counter is an int because MEMORY_WORDS is 0x10000: a u16 would wrap from 0xFFFF to 0
        // and the loop would never end.
        for (int a = 0; a < UWDialogVM::MEMORY_WORDS; ++a)
            vm->memory[a] = 1;
        vm->memory[u16(vm->sp - 1)] = row.address;
        vm->memory[row.address] = 2; // the first answer, to tell where the list starts
        coretest::CapturedLog log;
        vm->callIntrinsic(idOf("babl_menu"));
        // The list at 0xFFF8 has 0x10000 - 0xFFF8 = 8 words, and the one at 0xFFFF a single word.
        // The list at 0x0001 is cut by the menu bound instead.
        const int kept = std::min(row.words, UWDialogVM::MAX_MENU_ANSWERS);
        ASSERT_EQ(host.menus.size(), 1u) << row.address;
        ASSERT_EQ(host.menus[0]->count, kept) << row.address;
        // Index 2 is the first pool entry after the two strings "a" and "b", where the machine
        // keeps the name of the npc.
        EXPECT_EQ((*host.menus[0])[0]->text, "Bragit") << row.address;
        EXPECT_EQ((*host.menus[0])[kept - 1]->value, kept) << row.address;
        char warning[96];
        std::snprintf(warning, sizeof(warning),
                      "WARNING: UWDialogVM - list of 'babl_menu' at %04x has no end marker", row.address);
        EXPECT_EQ(log.count(warning), 1u) << row.address;
    }
}

// An id from 1000 up asks for any item of a type, a smaller one for that very item. The item found
// leaves the npc before it is offered to the backpack, and goes to the floor if the backpack
// refuses it. The result is 2 for the floor and 1 otherwise, also when nothing was found.
TEST(UWDialogVMBuiltins, TakeFromNpc) {
    struct Row {
        const char* name;
        u16 id;
        bool backpackFull;
        u16 result;
        std::vector<std::string> journal;
        bool moved;
    };
    const Row rows[] = {
        {"by id to the backpack", 7, false, 1,
         join(join({"npcItemById 7"}, trace("in_take_from_npc: ID = 7")),
              {"removeNpcItem 7", "addToBackpack 7"}),
         true},
        {"by type to the backpack", 1016, false, 1,
         join(join({"npcItemByType 10"}, trace("in_take_from_npc: ID = 1016")),
              {"removeNpcItem 7", "addToBackpack 7"}),
         true},
        {"backpack full: to the floor", 7, true, 2,
         join(join({"npcItemById 7"}, trace("in_take_from_npc: ID = 7")),
              {"removeNpcItem 7", "addToBackpack 7", "dropToLevel 7"}),
         true},
        {"not held", 8, false, 1,
         join({"npcItemById 8"}, trace("in_take_from_npc: ERROR could not find ID = 8")), false},
        {"unmapped type", 1030, false, 1,
         join(join(trace("WARNING: unhandled type in 'idToType' = 1030"), {"npcItemByType 23"}),
              trace("in_take_from_npc: ERROR could not find ID = 1030")),
         false},
    };
    for (const Row& row : rows) {
        RecordingHost host;
        TestObject owner(OBJECT_CRITTER, 1);
        TestObject item(OBJECT_KEY, 7);
        // The owner is there only to show that the parent link is cleared when the item moves. The
        // machine itself is built without a critter, and the recording host ignores the one it is
        // passed.
        item.parent = &owner;
        host.inventory = {&item};
        host.backpackFull = row.backpackFull;
        std::unique_ptr<UWDialogVM> vm = machine(host, {});
        setArguments(*vm, {row.id});
        vm->callIntrinsic(idOf("take_from_npc"));
        EXPECT_EQ(vm->resultRegister, row.result) << row.name;
        EXPECT_EQ(host.journal, row.journal) << row.name;
        EXPECT_EQ(host.inventory.empty(), row.moved) << row.name;
        // clearParent leaves no line in the journal, so its effect is checked on the item itself.
        // An item that was not taken must keep its owner.
        EXPECT_EQ(item.parent, row.moved ? nullptr : &owner) << row.name;
    }
}

// The table covers the ids 1000 to 1028 in order, with repeats and gaps in the types: 1016 is
// entry 16 and gives type 10, and no id gives 5, 11 or 17. Ids without a type give 23, the
// fallback, and a warning that is also traced to the host.
TEST(UWDialogVMBuiltins, IdToType) {
    const i32 expected[] = {0, 0,  1,  1,  2,  2,  2,  2,  3,  4,  6,  7,  8,  8, 9,
                            9, 10, 12, 13, 14, 15, 16, 18, 19, 20, 20, 21, 21, 22};
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = machine(host, {});
    for (int i = 0; i < int(std::size(expected)); ++i) {
        coretest::CapturedLog log;
        EXPECT_EQ(vm->idToType(u16(1000 + i)), expected[i]) << 1000 + i;
        char line[64];
        // The category logged is the distance from 1000 times 16, in hexadecimal: 1016 gives 16 *
        // 16 = 256, shown as 0100.
        std::snprintf(line, sizeof(line), "item is of UW category %04x", i * 16);
        EXPECT_EQ(log.lines(), std::vector<std::string>{line}) << 1000 + i;
    }
    EXPECT_TRUE(host.journal.empty());

    coretest::CapturedLog log;
    // Below 1000 the id is that of an object and not of a type, so there is a warning but no
    // category line. 1030 does get one, 30 * 16 = 01e0, before its own warning.
    EXPECT_EQ(vm->idToType(999), 23);
    EXPECT_EQ(vm->idToType(1030), 23);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"WARNING: idToType on objectID", "item is of UW category 01e0",
                                        "WARNING: unhandled type in 'idToType' = 1030"}));
    EXPECT_EQ(host.journal, join(trace("WARNING: idToType on objectID"),
                                 trace("WARNING: unhandled type in 'idToType' = 1030")));
}

// Each word of a list is either a type, from 1000 up, or a single item. The likes are worked
// through before the dislikes, and apart from the one trace of the call the entries go to the log
// alone.
TEST(UWDialogVMBuiltins, LikesAndDislikes) {
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = machine(host, {});
    const u16 likes = 0x0800, dislikes = 0x0900;
    const u16 likeWords[] = {1016, 5, 0xFFFF};
    // Unlike the menu lists these end at 0xFFFF. The 0 is therefore an ordinary item id and must
    // appear in the log as 0000.
    const u16 dislikeWords[] = {0x20, 1002, 0, 0xFFFF};
    for (int i = 0; i < 3; ++i)
        vm->memory[likes + i] = likeWords[i];
    for (int i = 0; i < 4; ++i)
        vm->memory[dislikes + i] = dislikeWords[i];
    vm->memory[vm->sp] = 2;
    vm->memory[u16(vm->sp - 1)] = likes;
    vm->memory[u16(vm->sp - 2)] = dislikes;
    coretest::CapturedLog log;
    vm->callIntrinsic(idOf("set_likes_dislikes"));
    EXPECT_EQ(vm->resultRegister, 0xBAAD);
    EXPECT_EQ(host.journal, trace("set_likes_dislikes: 2 args."));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"Calling intrinsic: set_likes_dislikes",
                                        "set_likes_dislikes: 2 args.", "item is of UW category 0100",
                                        "likes object type: 10", "likes specific item: 0005",
                                        "dislikes specific item: 0020", "item is of UW category 0020",
                                        "dislikes object type: 1", "dislikes specific item: 0000"}));
}

// A list of more unhandled items than a turn has trace lines: the traces
// stop at the bound with its one warning, and every item still has its log
// lines.
TEST(UWDialogVMBuiltins, UnhandledItemsOfALongListStopAtTheTraceBound) {
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = machine(host, {});
    // The likes take 1,101 words with their end marker, from 0x0800 to 0x0C4C, and so stay clear
    // of the dislikes at 0x1000.
    const u16 likes = 0x0800, dislikes = 0x1000;
    const int items = 1100;
    for (int i = 0; i < items; ++i)
        vm->memory[likes + i] = 1030;
    vm->memory[likes + items] = 0xFFFF;
    vm->memory[dislikes] = 0xFFFF;
    vm->memory[vm->sp] = 2;
    vm->memory[u16(vm->sp - 1)] = likes;
    vm->memory[u16(vm->sp - 2)] = dislikes;
    coretest::CapturedLog log;
    vm->callIntrinsic(idOf("set_likes_dislikes"));
    const std::string unhandled = "WARNING: unhandled type in 'idToType' = 1030";
    // The first trace line is the call's own.
    const int traced = UWDialogVM::MAX_TRACE_LINES_PER_TURN - 1;
    EXPECT_EQ(std::count(host.journal.begin(), host.journal.end(), trace(unhandled)[0]), traced);
    const std::vector<std::string> lines = log.lines();
    // A trace writes its own log line, so the warning about the type stops in the log together
    // with the traces. The lines counted below are not traces and go on for all 1,100 items.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), unhandled), traced);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "likes object type: 23"), items);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "item is of UW category 01e0"), items);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "WARNING: UWDialogVM - more than 1000 trace lines since the player's last answer, "
                         "the rest dropped"),
              1);
}

TEST(UWDialogVMBuiltins, LikesOrDislikesWithoutEndMarkerAreReportedOnce) {
    // Lists that meet no 0xFFFF before the end of memory (at 0xFFF0, item
    // words to the last one) are reported and none of their words is taken
    // for an item; lists that end as they should (at 0x0900, and at 0x0A00,
    // whose words include the fill of memory the code never stored to) give
    // a line for every word before their 0xFFFF.
    struct Row {
        u16 likes, dislikes;
        std::vector<std::string> lines;
        bool unhandledType;
    };
    const std::string noMarker =
        "WARNING: UWDialogVM - list of 'set_likes_dislikes' at fff0 has no end marker";
    const std::string unhandled = "WARNING: unhandled type in 'idToType' = 47789";
    auto listed = [](const std::string& which) {
        return std::vector<std::string>{"item is of UW category 0020", which + " object type: 1",
                                        which + " specific item: 0005"};
    };
    // The lines for the list at 0x0A00, whose words are 1016, 7 and the fill 47789. The fill is
    // above 1000 and so is read as a type: (47789 - 1000) * 16 is b6c50 in hexadecimal, and with
    // no such type it falls back to 23.
    auto filled = [&unhandled](const std::string& which) {
        return std::vector<std::string>{"item is of UW category 0100",
                                        which + " object type: 10",
                                        which + " specific item: 0007",
                                        "item is of UW category b6c50",
                                        unhandled,
                                        which + " object type: 23"};
    };
    const std::vector<std::string> head = {"Calling intrinsic: set_likes_dislikes",
                                           "set_likes_dislikes: 2 args."};
    const Row rows[] = {
        {0xFFF0, 0x0900, join(join(head, {noMarker}), listed("dislikes")), false},
        {0x0900, 0xFFF0, join(join(head, listed("likes")), {noMarker}), false},
        {0x0A00, 0xFFF0, join(join(head, filled("likes")), {noMarker}), true},
        {0x0900, 0x0A00, join(join(head, listed("likes")), filled("dislikes")), true},
    };
    for (const Row& row : rows) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = machine(host, {});
        const u16 listWords[] = {1002, 5, 0xFFFF};
        for (int i = 0; i < 3; ++i)
            vm->memory[0x0900 + i] = listWords[i];
        // The words alternate between item 7 at even addresses and type 1016 at odd ones. The last
        // word, at 0xFFFF, is 1016, so no end marker stands between 0xFFF0 and the end of memory.
        for (int a = 0xFFF0; a < UWDialogVM::MEMORY_WORDS; ++a)
            vm->memory[a] = u16(a & 1 ? 1016 : 7);
        vm->memory[0x0A00] = 1016;
        vm->memory[0x0A01] = 7;
        // The expected lines of filled() rest on this word being the fill, so the test stops here
        // if it is not.
        ASSERT_EQ(vm->memory[0x0A02], UWDialogVM::FILL);
        vm->memory[0x0A03] = 0xFFFF;
        vm->memory[vm->sp] = 2;
        vm->memory[u16(vm->sp - 1)] = row.likes;
        vm->memory[u16(vm->sp - 2)] = row.dislikes;
        coretest::CapturedLog log;
        vm->callIntrinsic(idOf("set_likes_dislikes"));
        EXPECT_FALSE(vm->halted);
        std::vector<std::string> journal = trace("set_likes_dislikes: 2 args.");
        // Only the list at 0x0A00 adds a trace, for the type of the fill. The missing end marker
        // is reported in the log and not to the host.
        if (row.unhandledType)
            journal = join(journal, trace(unhandled));
        EXPECT_EQ(host.journal, journal) << row.likes;
        EXPECT_EQ(log.lines(), row.lines) << row.likes;
    }
}

TEST(UWDialogVMBuiltins, Substitution) {
    struct Row {
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"@GI3", "40"},     {"x @GI3 y", "x 40 y"}, {"@GI3@GI3", "4040"},
        {"@GI 3", "40"},    {"@GI+3.", "40."},      {"@GI  -1", "7"},
        {"@GI65539", "40"}, {"@GI", "47789"},       {"@GIx", "47789x"},
        {"@GI-", "47789-"}, {"@SS2", "five"},       {"@SI2", "5"},
        {"@PI1", "123"},    {"@XI4", "0"},          {"@GZ3", ""},
        {"@GS9", "40"}, // pool string 6 is "@GI3", substituted in turn
        {"abc@", "abc@"},   {"ab@G", "ab@G"},       {"@@", "@@"},
        {"@", "@"},         {"@GS8", "@GS8"}, // reproduces itself: stops
    };
    for (const Row& row : rows) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm =
            machine(host, {"zero", "one", "two", "three", "four", "five", "@GI3", "@GS8"});
        vm->memory[3] = 40;
        // "@GI  -1" ends here, as -1 wraps to the address 0xFFFF. In the same way 65539 wraps to 3
        // and finds the 40.
        vm->memory[0xFFFF] = 7;
        vm->memory[9] = 6;
        vm->memory[8] = 7;
        // Sources S and P count from here: @SS2 reads memory[0x0302] = 5 and gives "five", and
        // @PI1 reads memory[0x0301] = 0x20 and then memory[0x20] = 123.
        vm->fp = 0x0300;
        vm->memory[0x0302] = 5;
        vm->memory[0x0301] = 0x20;
        vm->memory[0x20] = 123;
        std::string text = row.text;
        vm->substitute(text);
        EXPECT_EQ(text, row.expected) << row.text;
        EXPECT_FALSE(vm->halted) << row.text;
    }
}

// Three ways for a substitution to end: no code is left, the limits stop a text that keeps
// growing, or a string index is out of range and halts the machine.
TEST(UWDialogVMBuiltins, SubstitutionLogsAndEnds) {
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = machine(host, {"zero", "@GI3", "@GS8@GS8"});
    vm->memory[3] = 40;
    vm->memory[9] = 1;
    {
        coretest::CapturedLog log;
        std::string text = "@GS9";
        vm->substitute(text);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"global value 9 = 1", "varstring at 1 = @GI3",
                                                         "global value 3 = 40"}));
    }
    {
        coretest::CapturedLog log;
        vm->memory[8] = 2; // doubles with every code
        std::string text = "@GS8";
        vm->substitute(text);
        // The bound is checked between codes, so the text may pass it by its own starting length
        // and the last replacement; the 64 leaves room for both.
        EXPECT_LE(text.size(), UWDialogVM::MAX_SUBSTITUTION_GROWTH + 64);
        // rfind from position 0 finds the prefix only at the start of the line. The number of
        // codes that follows is left open here.
        EXPECT_EQ(log.lines().back().rfind("WARNING: UWDialogVM - substitution stopped after ", 0), 0u);
    }
    {
        coretest::CapturedLog log;
        vm->memory[8] = 999;
        std::string text = "a@GS8b@GI3";
        vm->substitute(text);
        // The code with the bad index is taken out of the text, and @GI3 after it stays as it is
        // because the work stops there.
        EXPECT_EQ(text, "ab@GI3");
        EXPECT_TRUE(vm->halted);
        EXPECT_EQ(log.count("ERROR: argument to 'substitute' is out of bounds (index=999, max=5)"), 1u);
    }
}

namespace {

// What a substitution leaves behind: the text, the log lines in order, and whether the machine
// should have halted.
struct Substituted {
    std::string text;
    std::vector<std::string> lines;
    bool halted = false;
};

// Substitution as its plain definition reads, on the machine's memory and
// pool: each code replaced where it stands, and the search for the next code
// going on from the start of its replacement. Each code is traced, unless
// the text runs into the limits.
Substituted substitutedInPlace(const UWDialogVM& vm, std::string text) {
    Substituted out;
    size_t pos = 0;
    int codes = 0;
    size_t growth = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; };
    // A code needs two letters after its "@". If the "@" found has fewer, it is too near the end
    // for any code to follow it, and the loop can stop there.
    while ((pos = text.find('@', pos)) != std::string::npos && pos + 2 < text.size()) {
        // Both limits are checked before a code is replaced, so the code that passes the growth
        // bound is still done in full and the next one is not.
        if (codes >= UWDialogVM::MAX_SUBSTITUTIONS || growth > UWDialogVM::MAX_SUBSTITUTION_GROWTH) {
            // Reported by the warning alone, without the codes' trace.
            out.lines.clear();
            out.lines.push_back("WARNING: UWDialogVM - substitution stopped after " + std::to_string(codes) +
                                " codes");
            break;
        }
        // end stays right behind the two letters until a digit is really found. In "@GI-" the sign
        // is looked at but not used up, so it stays in the text: "47789-".
        size_t end = pos + 3, digits = end;
        while (digits < text.size() && blank(text[digits]))
            ++digits;
        bool negative = digits < text.size() && text[digits] == '-';
        if (digits < text.size() && (text[digits] == '+' || negative))
            ++digits;
        // Unsigned, so that a long row of digits wraps and does not overflow a signed number. Only
        // the low 16 bits pick the address.
        u32 n = 0;
        size_t last = digits;
        while (last < text.size() && text[last] >= '0' && text[last] <= '9')
            n = n * 10 + u32(text[last++] - '0');
        if (last > digits) {
            end = last;
            n = negative ? 0u - n : n;
        }
        // An unknown source letter keeps this 0, so "@XI4" gives "0". An unknown form leaves the
        // replacement empty and the code vanishes, as "@GZ3" does.
        u16 value = 0;
        if (text[pos + 1] == 'G') {
            value = vm.memory[u16(n)];
            // The number is logged as signed and before it is wrapped to an address: "@GI-1" logs
            // -1 though it reads memory[0xFFFF].
            out.lines.push_back("global value " + std::to_string(i32(n)) + " = " + std::to_string(value));
        } else if (text[pos + 1] == 'S') {
            value = vm.memory[u16(vm.fp + n)];
        } else if (text[pos + 1] == 'P') {
            value = vm.memory[vm.memory[u16(vm.fp + n)]];
        }
        std::string replacement;
        if (text[pos + 2] == 'I') {
            replacement = std::to_string(value);
        } else if (text[pos + 2] == 'S') {
            if (value >= vm.stringPool.count) {
                out.lines.push_back(
                    "ERROR: argument to 'substitute' is out of bounds (index=" + std::to_string(value) +
                    ", max=" + std::to_string(vm.stringPool.count) + ")");
                out.halted = true;
                text.erase(pos, end - pos);
                break;
            }
            replacement = vm.stringPool[value];
            // The log cuts a line at 1,023 characters.
            out.lines.push_back(
                ("varstring at " + std::to_string(value) + " = " + replacement).substr(0, 1023));
        }
        // Only lengthening counts, and a shorter replacement gives nothing back, so growth can be
        // larger than the real gain of the text.
        if (replacement.size() > end - pos)
            growth += replacement.size() - (end - pos);
        // pos is not moved, so the next search begins at the replacement itself. That lets codes
        // come out of pool strings and also join up with the text behind them: "@GS10I3" becomes
        // "x@GI3" and then "x40".
        text.replace(pos, end - pos, replacement);
        ++codes;
    }
    out.text = text;
    return out;
}

} // namespace

// Compares the machine with the plain definition above on text, log and halt, for 12 chosen texts
// and 388 drawn ones.
TEST(UWDialogVMBuiltins, SubstitutionAsReplacedInPlace) {
    // Pool strings whose codes run on into the text after them ("x@G" then
    // "I3"), that reproduce themselves or double, and texts of codes, blanks,
    // signs and digits drawn at random, one pool index out of range among
    // the values.
    std::vector<std::string> pool = {"zero", "@GI3", "x@G", "I3 y", "@", "@S", "@GS8@GS8", "1@PI 0", "@GS9"};
    // Grows the text by 1,025 characters a code, so that the 64th code is
    // the first past the growth bound.
    pool.push_back("@GS14" + std::string(1025, 'y'));
    // Characters that stand here more than once are drawn more often, which makes whole codes
    // likely enough to turn up in short texts.
    const char alphabet[] = "@@@@GGSSPIIX 3890-+\t.";
    // A fixed seed gives the same texts on every run, so a failure can be repeated. The draws use
    // the upper bits of the seed, and its multiplication wraps by the rules of unsigned numbers.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    std::vector<std::string> texts = {"@GS10",  "@GS10I3",   "@GS11 7",  "@GS11@GS8",
                                      "@GS12-", "@GS13@GI3", "@SS8 b",   "a@SS8@GI3",
                                      "@GS14",  "@GS14 z",   "@GI3@SS8", "@GI3@GS9@SS8"};
    while (texts.size() < 400) {
        std::string text;
        // Lengths run from 0 to 19, so empty texts are among them. The length is drawn once,
        // before the characters.
        for (uint32_t i = 0, length = next(20); i < length; ++i)
            text += alphabet[next(sizeof(alphabet) - 1)];
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        RecordingHost host;
        std::unique_ptr<UWDialogVM> vm = machine(host, pool);
        // Pairs of address and value. The values at 8 to 14 are pool indices for @GS codes: 8
        // leads to the string that doubles and 9 to the one that brings back itself. 0x0308 holds
        // 999, so that @SS8 runs out of the pool.
        const u16 words[][2] = {{3, 40},     {8, 6},      {9, 8},        {10, 2},     {11, 3},
                                {12, 4},     {13, 5},     {14, 9},       {0, 1},      {0xFFFF, 7},
                                {0x0300, 9}, {0x0303, 2}, {0x0308, 999}, {0x0309, 1}, {0x0390, 0x0303}};
        for (const auto& word : words)
            vm->memory[word[0]] = word[1];
        vm->fp = 0x0300;
        // Worked out first, while the machine is untouched, and before the capture begins.
        Substituted expected = substitutedInPlace(*vm, text);
        coretest::CapturedLog log;
        std::string substituted = text;
        vm->substitute(substituted);
        EXPECT_EQ(substituted, expected.text) << text;
        EXPECT_EQ(log.lines(), expected.lines) << text;
        EXPECT_EQ(bool(vm->halted), expected.halted) << text;
    }
}

// The pool has one written string and two more, so index 3 is the first outside. The first text is
// said in full before the second SAY_OP halts the machine.
TEST(UWDialogVMBuiltins, SayOpShowsSubstitutedTextOrHalts) {
    RecordingHost host;
    CodeFile file;
    file.string("Hi @GI3").store(3, 40).op(Op::PUSHI, 0).op(Op::SAY_OP).op(Op::PUSHI, 3).op(Op::SAY_OP);
    std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
    coretest::CapturedLog log;
    // The code has seven instructions. The last one halts, and run() does not count the step that
    // returns false.
    EXPECT_EQ(run(*vm), 6);
    EXPECT_TRUE(vm->halted);
    EXPECT_EQ(host.journal, std::vector<std::string>{"conversation ink Hi 40"});
    std::vector<std::string> lines = log.lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"Printing: Hi 40", "0008: PUSHI 0003", "000a: SAY_OP (0003)",
                                        "ERROR: argument to 'SAY_OP' is out of bounds (index=3, max=3)"}));
}

// The convention seen from the code's side, with real pushes instead of the words that
// setArguments writes.
TEST(UWDialogVMBuiltins, CalledFromCodeWithArgumentsInMemory) {
    // set_quest(value 2, flag 9), then get_quest(9) into the result register.
    CodeFile file;
    file.function("set_quest", 1).function("get_quest", 2);
    file.store(0x40, 2).store(0x41, 9);
    // The arguments go on in reverse, flag address 0x41 first, so that the value at 0x40 is
    // argument 1 just below the count. The caller takes all three words off again itself.
    file.op(Op::PUSHI, 0x41).op(Op::PUSHI, 0x40).op(Op::PUSHI, 2).op(Op::CALLI, 1);
    file.op(Op::POP).op(Op::POP).op(Op::POP);
    file.op(Op::PUSHI, 0x41).op(Op::PUSHI, 1).op(Op::CALLI, 2).op(Op::POP).op(Op::POP);
    file.op(Op::PUSH_REG).op(Op::EXIT);
    RecordingHost host;
    std::unique_ptr<UWDialogVM> vm = makeVM(file.bytes(), host);
    coretest::CapturedLog log;
    run(*vm);
    EXPECT_TRUE(vm->halted);
    // The stack began at 0x0200 and every push before this was taken off, so the one word above it
    // is the result that PUSH_REG put there.
    EXPECT_EQ(vm->sp, 0x0201);
    EXPECT_EQ(vm->memory[vm->sp], 2);
    EXPECT_EQ(host.questFlags[9], 2);
    // The call stands at word 16: two stores of five words each and three PUSHI of two words come
    // before it.
    EXPECT_EQ(log.count("0010: CALLI 0001"), 1u);
    EXPECT_EQ(log.count("Calling intrinsic: set_quest"), 1u);
    EXPECT_EQ(log.count("in_get_quest(9) == 2"), 1u);
}
