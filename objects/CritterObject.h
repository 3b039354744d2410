// A person or monster of a level: an upright sprite turned toward the viewer,
// its picture chosen by the critter's heading relative to the line of sight.
// It carries what conversations read and write and an inventory (its
// otherChildren), dropped into the level when it dies.
#pragma once

#include <string>

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Types.h"
#include "graphics/VertexFormats.h"
#include "objects/ZOLTObject.h"

class SpriteAnimSet;
class TextureHandle;

enum CritterAttitude { ATTITUDE_HOSTILE = 0, ATTITUDE_UPSET = 1, ATTITUDE_MELLOW = 2, ATTITUDE_FRIENDLY = 3 };

enum CritterState {
    CRITTER_SECOND_SET = 1, // selects the second looping views; never entered
    CRITTER_IDLE = 2,
    CRITTER_DYING = 3,
    CRITTER_DEAD = 4 // the map drops the inventory and takes the critter out
};

class CritterObject : public ZOLTObject {
  public:
    // Sequences of the animation packs.
    static constexpr int SEQUENCE_DYING = 12;
    static constexpr int SEQUENCE_IDLE = 32;        // + view direction 0..7
    static constexpr int SEQUENCE_SECOND_SET = 128; // + view direction 0..7
    // World units per frame pixel.
    static constexpr float SPRITE_SCALE = 5.2f;
    // Farther from the camera the frame texture is not refreshed.
    static constexpr float FRAME_REFRESH_DISTANCE = 3000.0f;

    CritterObject();
    ~CritterObject();

    std::string describe() override;
    void loadClassPart(InStream& stream) override;
    void pick(PickQuery& query) override;
    void update() override;
    void render() override;
    // Any hit kills: the dying sequence (again, when already dying).
    void hit(int damage) override;
    void initGraphics(Map* map) override;
    void releaseGraphics(Map* map) override;

    // "a hostile", "an upset", "a mellow", "a friendly"; "" otherwise.
    std::string attitudeWord() const;

    // First direct inventory object (otherChildren only) with that item id
    // or object type, or null.
    ZOLTObject* findItemById(u32 wantedItemId);
    ZOLTObject* findItemByType(i32 wantedType);
    // Puts every inventory object into the current level at the critter's
    // position and empties otherChildren (allChildren keeps them).
    void dropInventory();

    // Copies of the conversation strings.
    std::string conversationFile() const { return conversationFileName; }
    std::string npcName() const { return npcNameText; }
    std::string headImage() const { return headImageName; }
    void setConversationFile(const std::string& file) { conversationFileName = file; }
    void setNpcName(const std::string& text) { npcNameText = text; }
    void setHeadImage(const std::string& image) { headImageName = image; }

    // The steps of update.
    void chooseAnimation();
    void buildSpriteQuad();

    // Record fields, in the order of the class part.
    i16 animPack = 0;
    i16 animVariant = 0;
    i16 hp = 0;
    u8 attitude = ATTITUDE_HOSTILE;
    u8 homeX = 0;
    u8 homeY = 0;
    // The critter's own conversation variables, copied into the machine when
    // a conversation starts and back when it ends; empty for a count <= 0.
    Array<u16> privateVariables;
    bool talkedTo = false;

    // Run-time fields.
    i32 whoAmI = 0;
    Matrix worldMatrix;
    NormalVertex spriteQuad[4] = {};       // object space, strip order
    TextureHandle* frameTexture = nullptr; // the set's, not owned
    SpriteAnimSet* animSet = nullptr;      // owned
    i32 state = CRITTER_IDLE;

  private:
    bool spriteMatrix(Matrix* out) const;

    std::string npcNameText;
    std::string conversationFileName; // "" when the data roots have no such file
    std::string headImageName;
};
