// The conversation code of the generated critters: Grubnik the friendly
// goblin, Skarg the hostile one and the troll of the demo module, and the
// program every critter of the full-size module shares. Together they use
// every instruction of the machine but RESPOND (which only warns) and every
// built-in function.
#pragma once

#include "writers/ConversationWriter.h"
#include "writers/ModuleFolder.h"

#include <string>
#include <vector>

namespace datagen {

// What the demo's conversations expect of the module around them.
constexpr int GRUBNIK_QUEST_FLAG = 5;
constexpr u32 APPLE_ITEM_ID = 180;                  // Grubnik gives his apple by its item id
constexpr u16 SCENERY_ITEM_KIND = 1012;             // ... and his coins by their kind (scenery objects)
constexpr int TROLL_DOOR_X = 30, TROLL_DOOR_Y = 24; // the oak door of the caves
// The word Grubnik asks for.
inline const char* grubnikWord() {
    return "cavernwright";
}

struct NamedConversation {
    std::string file;
    ConversationFile program;
};

// conv_grubnik.bin, conv_skarg.bin, conv_troll.bin.
std::vector<NamedConversation> demoConversations();
// The one program the critters of the full-size module talk through.
constexpr const char* FULL_MODULE_CONVERSATION = "conv_dweller.bin";
std::vector<NamedConversation> fullModuleConversations();

void writeConversations(ModuleFolder& folder, const std::vector<NamedConversation>& conversations);

} // namespace datagen
