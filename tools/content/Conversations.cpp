/*
 * Builds the conversation programs of the generated critters as assembler text and turns them into
 * files. Small helpers produce the recurring instruction patterns, such as speaking a line,
 * calling a built-in or setting a frame local, and four text builders splice them between
 * hand-written blocks. Each text then goes through a fresh assembler that already has the imports,
 * and the built program is encoded and written to the module folder. Within a program, results
 * come back in a register read with PUSH_REG, while low memory words, fixed arrays from 0x0100 up
 * and frame locals hold everything that must outlast the next call.
 */
#include "content/Conversations.h"

#include <initializer_list>
#include <iterator>

namespace datagen {

namespace {

// Every program imports the fifteen built-ins under these numbers and the
// nine game values at memory words 0x10 to 0x18, so a text can name them
// with the same "@" codes everywhere: @GS16 the critter's name, @GS17 the
// player's, @GI20 the critter's hit points.
const char* const FUNCTIONS[] = {
    "babl_menu",     "babl_fmenu", "print",       "babl_ask",     "compare",
    "random",        "contains",   "get_quest",   "set_quest",    "sex",
    "take_from_npc", "gronk_door", "find_barter", "give_ptr_npc", "set_likes_dislikes"};
// The order fixes the addresses, counted up from 0x10: npc_talkedto lands on 0x12, npc_hp on 0x14
// (20, hence @GI20) and the two home coordinates on 0x17 and 0x18 (@GI23, @GI24). Inserting a name
// anywhere but at the end would shift the numbers written into the texts below.
const char* const VARIABLES[] = {"npc_name",     "play_name",  "npc_talkedto", "dungeon_level", "npc_hp",
                                 "npc_attitude", "npc_whoami", "npc_xhome",    "npc_yhome"};

// Returns an assembler with the imports declared and no code yet, so that a program can refer to
// them by name, as in CALLI compare or PUSHI $npc_hp.
ConversationAssembler withImports() {
    ConversationAssembler a;
    a.stack(0x0200);
    // Function numbers start at 1 and follow the order of the table: babl_menu is 1, print 3 and
    // set_likes_dislikes 15.
    u32 id = 1;
    for (const char* f : FUNCTIONS)
        a.function(f, id++);
    u32 word = 0x10;
    for (const char* v : VARIABLES)
        a.variable(v, word++);
    return a;
}

// Makes a string literal of the assembler. The text goes in unchanged and nothing is escaped, so
// keep double quotes and line breaks out of it.
std::string str(const std::string& text) {
    return "\"" + text + "\"";
}

// The machine's text on the conversation scroll.
std::string say(const std::string& text) {
    // SAY_OP takes the string straight from the stack, so unlike a built-in call there is no
    // argument count and nothing to pop afterwards.
    return "PUSHI " + str(text) + "\nSAY_OP\n";
}

// Calls the print built-in by hand because it is given the string itself, where call() passes
// addresses of values. The two POPs remove the count and the string.
std::string print(const std::string& text) {
    return "PUSHI " + str(text) + "\nPUSHI 1\nCALLI print\nPOP\nPOP\n";
}

// A built-in call: each argument is a line pushing the address of its
// value (argument 1 first); the addresses go on the stack last argument
// first, then their count, and come off again after the call.
std::string call(const std::string& function, std::initializer_list<std::string> addresses) {
    // For babl_fmenu with MENU and FLAGS this yields PUSHI FLAGS, PUSHI MENU, PUSHI 2, CALLI
    // babl_fmenu and three POPs. The callers read the result with PUSH_REG after those POPs, so
    // they count on the register surviving them.
    std::string out;
    std::vector<std::string> list(addresses);
    // Walking backwards leaves argument 1 nearest the count at the top of the stack. Each item
    // must be one instruction that pushes one word, without its newline, or the number of POPs
    // below would no longer match.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        out += *it + "\n";
    out += "PUSHI " + std::to_string(list.size()) + "\nCALLI " + function + "\n";
    // The bound is inclusive because the count was pushed as well: n addresses need n + 1 POPs,
    // and an empty list still needs one.
    for (size_t i = 0; i <= list.size(); ++i)
        out += "POP\n";
    return out;
}

// local = value, where local is fp + k.
std::string setLocal(int k, const std::string& value) {
    // The value is pasted in as the operand of PUSHI, so it can be a number, a .set name or a
    // literal made by str(). STO expects the address below the value, which fixes the order of the
    // two pushes.
    return "PUSHI_EFF " + std::to_string(k) + "\nPUSHI " + value + "\nSTO\n";
}

std::string local(int k) {
    // Pushes the address of the local, not its value, which is what call() needs for an argument.
    // There is no newline at the end because call() adds one.
    return "PUSHI_EFF " + std::to_string(k);
}

// Grubnik, the friendly goblin of the great room. His private variables:
// 0 the talks so far, 1 set once he has given his apple. His greeting changes
// once he has been talked to, and again once the player knows the word.
std::string grubnikCode() {
    // Only the compare call below uses this constant. The hint that tests for "cavern" and the
    // replies that begin with "Cavernwright" are spelled out in the text, so a new word means
    // changing those too.
    const std::string word = grubnikWord();
    // The quest result is pushed before the branch on npc_talkedto, and both paths must use it up:
    // a first meeting drops it with POP, a return visit lets BEQ stranger consume it. VISITS is
    // raised before any greeting, so @GI0 already counts the present talk. Local fp+3 keeps the
    // flag number from the opening get_quest to the later set_quest and must not be reused, while
    // fp+4 is scratch space refilled before each call. OFFSET counts from 1: MENU with index 2 is
    // 0x0101.
    std::string s =
        R"(
.set VISITS 0
.set APPLE_GIVEN 1
.set QUEST )" +
        std::to_string(GRUBNIK_QUEST_FLAG) + R"(
.set MENU 0x0100
.set FLAGS 0x0108
.set SUBMENU 0x0110
.set QUEST_DONE 0x0120  ; the quest flag as last read or set
START
PUSHFP
SP_TO_FP
PUSHI 4
ADDSP                   ; fp+1 answer, fp+2 typed text, fp+3 flag number, fp+4 a value
PUSHI VISITS
PUSHI VISITS
FETCH_MEM
PUSHI 1
ADD
STO
)" + setLocal(3, "QUEST") +
        call("get_quest", {local(3)}) + R"(
PUSHI QUEST_DONE
PUSH_REG
STO
PUSH_REG
PUSHI $npc_talkedto
FETCH_MEM
BNE returning
POP
)" +
        say("Hello there, @GS17! I am @GS16, keeper of this great room. Few come down the passage "
            "from the hall these days, and fewer stop to talk to a goblin.") +
        R"(
JMP menu
returning:
BEQ stranger
)" +
        say("Welcome back, @GS17, friend of the deep! This is talk number @GI0 between us, "
            "and the word you gave me still rings in these old walls.") +
        R"(
JMP menu
stranger:
)" + say("Back again, @GS17? That makes @GI0 talks. You still owe me the word of the deep.") +
        R"(

menu:                   ; the answers on offer, each with its flag
PUSHI MENU
PUSHI "Who are you?"
STO
PUSHI MENU
PUSHI 2
OFFSET
PUSHI "Have you an apple to spare?"
STO
PUSHI MENU
PUSHI 3
OFFSET
PUSHI "I know the word of the deep."
STO
PUSHI MENU
PUSHI 4
OFFSET
PUSHI "Farewell."
STO
PUSHI MENU
PUSHI 5
OFFSET
PUSHI 0
STO
CALL flags
)" + call("babl_fmenu", {"PUSHI MENU", "PUSHI FLAGS"}) +
        R"(
PUSHI_EFF 1
PUSH_REG
STO
PUSHI_EFF 1
FETCH_MEM
PUSHI "Who are you?"
TSTEQ
BNE who
PUSHI_EFF 1
FETCH_MEM
PUSHI "Have you an apple to spare?"
TSTEQ
BNE apple
PUSHI_EFF 1
FETCH_MEM
PUSHI "I know the word of the deep."
TSTEQ
BNE word
JMP farewell

who:
)" +
        say("I am @GS16 of the great room, @GS17. I have @GI20 hit points left and I sleep at tile @GI23, "
            "@GI24, by the west wall. What else would you know?") +
        R"(
PUSHI SUBMENU
PUSHI "Tell me of the halls."
STO
PUSHI SUBMENU
PUSHI 2
OFFSET
PUSHI "Tell me of the caves."
STO
PUSHI SUBMENU
PUSHI 3
OFFSET
PUSHI 0
STO
)" + call("babl_menu", {"PUSHI SUBMENU"}) +
        R"(
PUSH_REG
PUSHI 1
TSTEQ
BEQ caves
)" +
        say("Oswin built these halls, the stones and the doors both. He lies on the dais, under the "
            "gravestone.") +
        R"(
JMP menu
caves:
)" + say("Below the stair hall lie the caves: a black river, a lava pit, and Skarg, who bites.") +
        R"(
JMP menu

apple:
)" + setLocal(4, std::to_string(APPLE_ITEM_ID)) +
        call("take_from_npc", {local(4)}) + R"(
PUSHI APPLE_GIVEN
PUSHI 1
STO
PUSH_REG
PUSHI 2
TSTEQ
BNE appleOnFloor
)" + say("Here, @GS17, take my apple. It is the last one, so mind you eat it.") +
        R"(
JMP menu
appleOnFloor:
)" + say("Your pack is full, @GS17: I put the apple down at my feet. Pick it up when you have room.") +
        R"(
JMP menu

word:
PUSHI 0
CALLI babl_ask
POP
PUSHI_EFF 2
PUSH_REG
STO
)" + setLocal(4, str(word)) +
        call("compare", {local(2), local(4)}) + R"(
PUSH_REG
BNE rightWord
)" + setLocal(4, str("cavern")) +
        call("contains", {local(2), local(4)}) + R"(
PUSH_REG
BEQ wrongWord
)" + say("Close, @GS17, but that is only half of the word.") +
        R"(
JMP menu
wrongWord:
)" + say("@SS2? No, that is not the word of the deep.") +
        R"(
JMP menu
rightWord:
)" + setLocal(4, "1") +
        call("set_quest", {local(4), local(3)}) + "PUSHI QUEST_DONE\nPUSHI 1\nSTO\n" +
        setLocal(4, std::to_string(SCENERY_ITEM_KIND)) + call("take_from_npc", {local(4)}) + R"(
PUSH_REG
PUSHI 2
TSTEQ
BNE coinsOnFloor
)" + say("Cavernwright it is! Only friends of the deep know that word. Take my coins, friend.") +
        R"(
JMP menu
coinsOnFloor:
)" + say("Cavernwright it is! Your pack is full, so my coins lie at my feet: they are yours.") +
        R"(
JMP menu

farewell:
)" +
        print(
            "Farewell then, @GS17. Since you have listened so kindly, here is the whole story of the halls, "
            "as my grandmother told it to me. Long ago Oswin the Builder came down from the hills with "
            "twelve masons and a cart of iron. He cut the start hall first, with its four corners cut "
            "away so that the spirits of the rock could pass. Then he laid the great room in planks and "
            "brick, raised the dais and sank the pool, and he set the lever that lifts the portcullis to "
            "the deep. The masons went home one by one, but Oswin stayed. He carved the cellar and the "
            "key room, hung the plaques and wrote on them, and when he was old he lay down on his own "
            "dais and did not get up again. The goblins came after him. We keep his stones swept and "
            "his torches lit, and we ask only that those who pass speak kindly and leave the apples "
            "alone. Down in the caves it is different: the river runs black and fast, the lava pit "
            "glows all night, and Skarg sits by it counting his coins and biting whoever asks him for "
            "one. The troll is friendlier, but do not ask him to count, for he never stops. Go well, "
            "@GS17, and come back to the great room when you have seen the deep. Grubnik will be here.") +
        R"(
FP_TO_SP
POPFP
EXIT

flags:                  ; FLAGS gets 1 for each answer that may be given now
PUSHI FLAGS
PUSHI 1
STO
PUSHI FLAGS
PUSHI 2
OFFSET
PUSHI APPLE_GIVEN
FETCH_MEM
NOT
STO
PUSHI FLAGS
PUSHI 3
OFFSET
PUSHI QUEST_DONE
FETCH_MEM
NOT
STO
PUSHI FLAGS
PUSHI 4
OFFSET
PUSHI 1
STO
RET
)";
    // Every answer but the farewell jumps back to menu, which calls flags again, so the apple
    // disappears from the offer once APPLE_GIVEN is set and the word once QUEST_DONE is.
    // babl_fmenu's result is compared with the string literals, so each question must read exactly
    // the same in the menu and in its test; an answer that matches none falls through to farewell.
    // The submenu uses babl_menu instead, whose result is tested as a position. Setting
    // APPLE_GIVEN between take_from_npc and PUSH_REG is harmless because STO leaves the register
    // alone.
    return s;
}

// Skarg, the hostile goblin by the lava pit: he names what he likes and
// would barter for, then refuses with one of two lines chosen at random.
std::string skargCode() {
    // An attitude other than 0 skips everything and goes to calm. The likes and dislikes are
    // arrays closed by 0xFFFF. ARGS is refilled before each call, so its contents hold only until
    // the next one. For the final line the second string is stored with ADD rather than OFFSET:
    // ARGS + 2 is 0x0102, the address handed to sex, whereas OFFSET with 2 would give 0x0101. The
    // string that sex returns in the register is spoken directly. There are no locals, so the
    // program sets up no frame and can EXIT from either branch.
    return R"(
.set ARGS 0x0100
.set LIKES 0x0110
.set DISLIKES 0x0118
START
PUSHI $npc_attitude
FETCH_MEM
PUSHI 0
TSTNE
BNE calm
PUSHI LIKES
PUSHI 1016
STO
PUSHI LIKES
PUSHI 2
OFFSET
PUSHI 161
STO
PUSHI LIKES
PUSHI 3
OFFSET
PUSHI 0xFFFF
STO
PUSHI DISLIKES
PUSHI 1012
STO
PUSHI DISLIKES
PUSHI 2
OFFSET
PUSHI 0xFFFF
STO
)" + call("set_likes_dislikes", {"PUSHI LIKES", "PUSHI DISLIKES"}) +
           R"(
PUSHI ARGS
PUSHI 161
STO
)" + call("find_barter", {"PUSHI ARGS"}) +
           R"(
PUSHI ARGS              ; he wants one coin of the player's, from the first slot
PUSHI 1
STO
PUSHI ARGS
PUSHI 2
OFFSET
PUSHI 0
STO
)" + call("give_ptr_npc", {"PUSHI ARGS", "PUSHI 0x0101"}) +
           R"(
PUSHI ARGS
PUSHI 2
STO
)" + call("random", {"PUSHI ARGS"}) +
           R"(
PUSH_REG
PUSHI 1
TSTEQ
BEQ second
)" + say("Skarg does not talk to surface crawlers. Skarg counts his coins.") +
           R"(
JMP refuse
second:
)" + say("Go back up the stairs before Skarg loses his temper.") +
           R"(
refuse:
PUSHI ARGS
PUSHI "Begone, little woman!"
STO
PUSHI ARGS
PUSHI 2
ADD
PUSHI "Begone, little man!"
STO
)" + call("sex", {"PUSHI ARGS", "PUSHI 0x0102"}) +
           R"(
PUSH_REG
SAY_OP
EXIT
calm:
)" + say("Skarg is in a good mood. Skarg will not bite you today.") +
           R"(
EXIT
)";
}

// The troll of the caves pushes the oak door open, then counts on his
// fingers: loops over locals in a frame, a subroutine with its own frame,
// and the arithmetic and comparisons of the machine.
std::string trollCode() {
    // gronk_door gets 0, then the door's y (24), then its x (30), from three neighbouring words.
    // The counting loop leaves when the finger reaches 11, with 55 in fp+2; @PI3 prints it through
    // fp+3, which holds the address of fp+2. countdown finds its argument at fp-2, below the
    // return address and the saved frame pointer. Starting from 5 it adds -1 five times, and if
    // the checks after the loop hold it returns 0, otherwise 99, so the last line shows whether
    // those instructions worked. The caller pops the argument itself.
    return R"(
.set DOOR_ARGS 0x0100
START
NOP
PUSHFP
SP_TO_FP
PUSHI 4
ADDSP                   ; fp+1 finger, fp+2 sum, fp+3 address of the sum, fp+4 a result
PUSHI DOOR_ARGS
PUSHI 0
STO
PUSHI DOOR_ARGS
PUSHI 2
OFFSET
PUSHI )" + std::to_string(TROLL_DOOR_Y) +
           R"(
STO
PUSHI DOOR_ARGS
PUSHI 3
OFFSET
PUSHI )" + std::to_string(TROLL_DOOR_X) +
           R"(
STO
)" + call("gronk_door", {"PUSHI DOOR_ARGS", "PUSHI 0x0101", "PUSHI 0x0102"}) +
           say("The troll puts his shoulder to the oak door in the east passage. It swings wide open. "
               "Troll opened door for you.") +
           setLocal(1, "1") + setLocal(2, "0") + R"(
count:                  ; sum = 1 + 2 + ... + 10
PUSHI_EFF 1
FETCH_MEM
PUSHI 10
TSTGT
BNE counted
PUSHI_EFF 2
PUSHI_EFF 2
FETCH_MEM
PUSHI_EFF 1
FETCH_MEM
ADD
STO
PUSHI_EFF 1
PUSHI_EFF 1
FETCH_MEM
PUSHI 1
ADD
STO
BRA count
counted:
PUSHI_EFF 3
PUSHI_EFF 2
STO
)" + say("Troll counts his fingers: one, two, three, all the way to ten. Together they make @PI3.") +
           R"(
PUSHI_EFF 4             ; (55 * 2 - 10) / 4 = 25, and 25 mod 7 = 4 toes on the left foot
PUSHI_EFF 2
FETCH_MEM
PUSHI 2
MUL
PUSHI 10
SUB
PUSHI 4
DIV
PUSHI 7
MOD
STO
PUSHI_EFF 4
FETCH_MEM
PUSHI 4
TSTEQ
BEQ wrong
)" + say("And on his left foot @SI4 toes, because one fell off in the river.") +
           R"(
wrong:
PUSHI 5
CALL countdown
POP
PUSHI_EFF 4
PUSH_REG
STO
)" + say("Troll counted down from five and is now at @SI4. Troll is tired of counting.") +
           R"(
FP_TO_SP
POPFP
RET

countdown:              ; from the argument below the return address down to 0, result in the register
PUSHFP
SP_TO_FP
PUSHI 1
ADDSP
PUSHI_EFF 1
PUSHI_EFF -2
FETCH_MEM
STO
down:
PUSHI_EFF 1
FETCH_MEM
PUSHI 0
TSTLE
BNE bottom
PUSHI_EFF 1
PUSHI_EFF 1
FETCH_MEM
PUSHI 1
NEG
ADD
STO
JMP down
bottom:
PUSHI_EFF 1             ; a few checks that must all hold: 0 >= 0, 0 < 1, 1 != 2, and not (0 and 1)
FETCH_MEM
PUSHI 0
TSTGE
PUSHI 0
PUSHI 1
TSTLT
AND
PUSHI 1
PUSHI 2
TSTNE
PUSHI 0
PUSHI 1
AND
NOT
OR
SWAP
AND
BEQ broken
PUSHI_EFF 1
FETCH_MEM
SAVE_REG
JMP back
broken:
PUSHI 99
SAVE_REG
back:
FP_TO_SP
POPFP
RET
)";
}

// Every critter of the full-size module: a hostile one sends the player
// away; the others name the room they watch, tell the story of the halls (a
// text of several pages) and answer one of nine questions, more than the
// message scroll shows at once.
const char* const DWELLER_QUESTIONS[][2] = {
    {"What lies ahead?", "More rooms, more stairs, and the deep at the bottom of it all."},
    {"Who built these halls?", "Nobody remembers the builders' names, only their work."},
    {"Where are the stairs?", "The way down lies in the last room of every level."},
    {"Is there treasure here?", "Coins in the chests, and gems for those who look closely."},
    {"Are there monsters?", "Some of my neighbours bite. Ask before you come close."},
    {"What is your name?", "@GS16, and I have kept this watch for many years."},
    {"May I rest here?", "Rest a while, @GS17; nothing comes past me unseen."},
    {"Which way is the light?", "Follow the braziers; they burn where the air is good."},
    {"Farewell.", "Go well, @GS17, and mind the stairs."},
};

// Only the word ROOM differs between the critters that share this program. It is read and never
// written here, and counts from 0: a value of 0 is spoken as room 1.
std::string dwellerCode() {
    // The hostile branch exits before PUSHFP, so it has no frame to undo; the friendly branch must
    // run FP_TO_SP and POPFP before its EXIT. The sum ROOM + 1 goes into a local because the text
    // prints it with @SI1.
    std::string s =
        R"(
.set ROOM 0
.set MENU 0x0100
.set REPLIES 0x0120
START
PUSHI $npc_attitude
FETCH_MEM
BNE friendly
)" + say("Leave me be, @GS17.") +
        R"(
EXIT
friendly:
PUSHFP
SP_TO_FP
PUSHI 1
ADDSP
PUSHI_EFF 1
PUSHI ROOM
FETCH_MEM
PUSHI 1
ADD
STO
)" + say("I keep watch over room @SI1 of this level, @GS17.") +
        say("Sit a while and hear how these halls came to be. Long ago, when the hills above were "
            "still green, a band of miners followed a vein of silver down into the rock. The vein "
            "ran deeper than any of them had dreamed, so they cut a room wherever it turned, and "
            "passages to join the rooms, and stairs wherever it fell away beneath their feet. "
            "Year after year they dug, nine levels in all, each one deeper and darker than the "
            "last. They set braziers in the rooms to keep the cold away, and plaques on the walls "
            "so that nobody would lose his way, and doors of oak and iron where the rock was weak. "
            "When the silver ran out at last, most of them went back up into the sun. A few stayed "
            "behind: the rooms had become their home, and the quiet of the deep suited them better "
            "than the noise of the world above. Their children and their children's children live "
            "here still, goblins and trolls side by side, each keeping a room and the things the "
            "miners left in it: chests of coins that nobody counts any more, chairs and tables "
            "worn smooth by long use, levers whose chains run somewhere into the walls, and "
            "gravestones whose names the damp has worn away. Some of us are friendly and some are "
            "not; time has made a few of us strange. Travellers come down the passage from the "
            "start hall now and then, looking for the silver or for the bottom of the stairs. "
            "Most of them turn back before the third level. Those who go on find that every level "
            "is a little like the one above it and a little different, as if the rock itself "
            "remembered the miners and tried to dig in their manner. Nobody has reached the ninth "
            "level and come back to tell of it, though the old songs say that the vein of silver "
            "begins again down there, brighter than before. My own grandfather tried it once. He "
            "packed bread for a week, a coil of rope and a lamp with oil enough for ten days, and he "
            "went down the stairs of every level one after the other, counting the rooms as he "
            "passed them. On the fifth level he met a troll who asked him riddles for a day and a "
            "night. On the sixth the passages flooded, and he waited on a dais until the water went "
            "down again. On the seventh his lamp went out, and he found his way back up by the feel "
            "of the walls and the sound of the braziers. He never went down again, but he kept the "
            "rope, and it hangs in my room to this day. That is the story as my mother told it "
            "to me, @GS17, and as her mother told it to her. Now, what would you know?");
    // The menu's questions and, in the same order, the string of each reply.
    auto element = [](const char* list, size_t k) {
        // Emits the address of element k, counted from 0. OFFSET counts from 1, so k = 1 pushes 2
        // and gives the word after the start; element 0 is the start itself and needs no OFFSET.
        return k == 0 ? "PUSHI " + std::string(list) + "\n"
                      : "PUSHI " + std::string(list) + "\nPUSHI " + std::to_string(k + 1) + "\nOFFSET\n";
    };
    // Fills both arrays from the same row, which keeps question and reply at the same index. MENU
    // and REPLIES lie 0x20 = 32 words apart, so at most 31 questions and the closing 0 fit before
    // the menu would run into the replies.
    for (size_t k = 0; k < std::size(DWELLER_QUESTIONS); ++k) {
        s += element("MENU", k) + "PUSHI " + str(DWELLER_QUESTIONS[k][0]) + "\nSTO\n";
        s += element("REPLIES", k) + "PUSHI " + str(DWELLER_QUESTIONS[k][1]) + "\nSTO\n";
    }
    // The menu list ends with a 0 right after the last question, here in the tenth word, 0x0109.
    // The replies need no such mark because they are only indexed.
    s += element("MENU", std::size(DWELLER_QUESTIONS)) + "PUSHI 0\nSTO\n";
    // The answer's position serves directly as the index for OFFSET: answer 1 reads 0x0120 and
    // answer 9 reads 0x0128. The word fetched there is the reply's string, ready for SAY_OP.
    s += call("babl_menu", {"PUSHI MENU"}) + R"(
PUSHI REPLIES           ; the reply to the answer chosen (1 to 9)
PUSH_REG
OFFSET
FETCH_MEM
SAY_OP
FP_TO_SP
POPFP
EXIT
)";
    return s;
}

ConversationFile assembled(const std::string& code) {
    // Each program gets its own assembler, so labels and .set names such as MENU or ARGS can be
    // used again in another program with other meanings.
    ConversationAssembler a = withImports();
    a.assemble(code);
    return a.build();
}

} // namespace

std::vector<NamedConversation> demoConversations() {
    // The programs are assembled anew on each call, and the file names given here are the ones
    // writeConversations uses.
    return {{"conv_grubnik.bin", assembled(grubnikCode())},
            {"conv_skarg.bin", assembled(skargCode())},
            {"conv_troll.bin", assembled(trollCode())}};
}

std::vector<NamedConversation> fullModuleConversations() {
    return {{FULL_MODULE_CONVERSATION, assembled(dwellerCode())}};
}

// Writes one file per entry, in list order; an empty list writes nothing.
void writeConversations(ModuleFolder& folder, const std::vector<NamedConversation>& conversations) {
    for (const NamedConversation& c : conversations)
        folder.write(c.file, encodeConversation(c.program));
}

} // namespace datagen
