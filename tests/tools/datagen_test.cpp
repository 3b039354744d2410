// The generated modules for determinism and consistency: identical runs, the
// start tiles, every object class and the files it names, level files walked
// by the format alone, stairs, floors and walls behind wall-hung objects.
// datagen_records_test.cpp holds the writers against hand-made records.
#include "DemoModule.h"
#include "TestSupport.h"
#include "content/Conversations.h"
#include "content/Critters.h"
#include "content/LevelKit.h"
#include "writers/AnimPackWriter.h"
#include "writers/LevelWriter.h"
#include "writers/ObjectWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace datagen;

namespace {

// Paths are taken relative to the root so that trees under two different folders can be compared,
// and sorted because directory iteration has no fixed order. Directories themselves are left out,
// so an empty folder makes no difference to the result.
std::vector<std::string> treeOf(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files.push_back(std::filesystem::relative(e.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Walks a level file by the format alone and counts its objects (children
// included); fails when a record does not end where the next begins.
class LevelWalker {
  public:
    // Keeps a reference, not a copy: the bytes must outlive the walker. A temporary passed in
    // lasts until the end of the full expression, which covers an immediate call of walk().
    explicit LevelWalker(const Bytes& b) : b_(b) {}

    // Reads width and height, then the tiles, then the object list, moving pos_ forward as it
    // goes. A wrong length in one record shifts whatever follows, so it surfaces as an unknown
    // type, a read past the end or bytes left over.
    size_t walk() {
        int w = u8v(), h = u8v();
        for (int i = 0; i < w * h; ++i) {
            skip(10);
            // The comma fixes the order: one byte is passed over, then the next is read as the
            // decoration count. A tile with 2 decorations thus takes 10 + 1 + 1 + 22 = 34 bytes,
            // one without any takes 12.
            int decorations = (skip(1), u8v());
            skip(11 * decorations);
        }
        int count = i16v();
        size_t objects = 0;
        for (int i = 0; i < count; ++i)
            objects += object();
        // skip() catches a walk that needs too many bytes; this catches one that needs too few.
        if (pos_ != b_.size())
            throw std::runtime_error("trailing bytes");
        return objects;
    }

  private:
    // Consumes one object and its children and returns how many objects that was. The tail that
    // depends on the type comes after the children, so the type read at the start has to be kept
    // in a local across the recursion.
    size_t object() {
        int type = u8v();
        skip(16);
        str();
        skip(16);
        for (int i = 0; i < 4; ++i)
            str();
        size_t objects = 1;
        // The child count is read once, in the loop's initialiser; each call of object() then
        // leaves pos_ at the start of the next child. With no children the tail follows the count
        // directly.
        for (int n = i16v(); n > 0; --n)
            objects += object();
        // The lengths here are written out by hand and not taken from the writer, so a change to a
        // part's layout in the writer has to be repeated here before the test passes again.
        switch (type) {
        case 2:
            skip(9);
            str();
            // The inner read happens first: a two-byte count, then that many two-byte values. A
            // count of 3 passes over 2 + 6 bytes.
            skip(2 * i16v());
            str();
            str();
            skip(1);
            break;
        case 8:
            break;
        case 10:
            skip(1);
            break;
        case 11:
            skip(2);
            break;
        case 14:
        case 16:
            str();
            break;
        case 15:
            str();
            skip(5);
            break;
        case 17:
            str();
            str();
            str();
            break;
        case 18:
            skip(4);
            str();
            str();
            str();
            skip(2);
            break;
        case 19:
            // A counted list of strings; the count is read once, before the first string.
            for (int n = i16v(); n > 0; --n)
                str();
            skip(2);
            break;
        case 20:
            skip(21);
            for (int i = 0; i < 10; ++i)
                str();
            break;
        case 21:
            skip(9);
            break;
        case 22:
            for (int n = i16v(); n > 0; --n)
                str();
            break;
        default:
            // Without a known tail length there is no telling where the next record begins, so the
            // walk has to stop.
            throw std::runtime_error("object type without a class: " + std::to_string(type));
        }
        return objects;
    }
    // Checked before moving, so the reads built on it stay inside the buffer. pos_ may reach
    // size() exactly, which is where a complete walk ends.
    void skip(size_t n) {
        if (pos_ + n > b_.size())
            throw std::runtime_error("record runs past the end");
        pos_ += n;
    }
    // skip() runs first for its bounds check, then the byte just passed is read; hence the index
    // pos_ - 1.
    int u8v() { return skip(1), b_[pos_ - 1]; }
    // Low byte first: 0x2C 0x01 gives 300. The cast restores the sign, so 0xFF 0xFF gives -1 and
    // not 65535.
    int i16v() { return skip(2), static_cast<i16>(b_[pos_ - 2] | b_[pos_ - 1] << 8); }
    // Passes over a string up to and including its NUL. An empty string still takes one byte, and
    // one without a NUL ends in the exception from skip().
    void str() {
        while (u8v() != 0) {
        }
    }
    const Bytes& b_;
    size_t pos_ = 0;
};

// Counts the object itself and its descendants at any depth, the same way LevelWalker::object()
// does, so that the two totals can be compared.
size_t countObjects(const ObjectRecord& o) {
    size_t n = 1;
    for (const auto& c : o.children)
        n += countObjects(c);
    return n;
}

} // namespace

TEST(DatagenModules, TwoRunsGiveIdenticalTrees) {
    testsupport::TempDir a, b;
    writeDemoModule(a.path());
    writeDemoModule(b.path());
    std::vector<std::string> files = treeOf(a.path());
    // The lists are compared before the contents: a file that exists in one tree alone is reported
    // as such, and the loop below can open each name in both.
    ASSERT_EQ(files, treeOf(b.path()));
    // Keeps two empty or nearly empty trees from passing as identical.
    ASSERT_GT(files.size(), 50u);
    for (const auto& f : files)
        ASSERT_EQ(testsupport::readFile(a.file(f)), testsupport::readFile(b.file(f))) << f;
}

TEST(DatagenModules, DemoStartTileIsOpenAndEveryTileTypeOccurs) {
    std::vector<Level> levels = demoLevels();
    ASSERT_GE(levels.size(), 2u);
    // the engine puts the player at world (11992, 845): tile (31, 2) of the first level
    EXPECT_NE(TILE_SOLID, levels[0].at(11992 / 375, 845 / 375).type);
    // Sets, so that what counts is how many different values occur over both loops, not how often.
    std::set<int> types, headings, heights;
    for (const auto& level : levels) {
        for (const auto& t : level.tiles) {
            types.insert(t.type);
            // The height stored for a solid tile does not count towards the variety asked for
            // below.
            if (t.type != TILE_SOLID)
                heights.insert(t.floorHeight);
            for (const auto& d : t.decorations)
                headings.insert(d.p[1]);
        }
    }
    EXPECT_EQ(10u, types.size());
    // Set equality works both ways: each of the four even headings must occur, and an odd one
    // anywhere would fail.
    EXPECT_EQ((std::set<int>{0, 2, 4, 6}), headings);
    EXPECT_GE(heights.size(), 4u);
}

// The object type ids used in the levels; the names of files they refer to
// that the module folder lacks go to `missing`.
static std::set<int> objectTypesAndMissingFiles(const std::vector<Level>& levels, const std::string& module,
                                                std::set<std::string>& missing) {
    std::set<int> types;
    // An empty name means that no file is referred to. Missing names are collected instead of
    // failing here, so the caller decides how to report them.
    auto need = [&](const std::string& name) {
        if (!name.empty() && !std::filesystem::exists(module + "/" + name))
            missing.insert(name);
    };
    // A std::function, because a lambda held in an auto variable cannot name itself in its own
    // body; this one captures the variable by reference and calls it for the children.
    std::function<void(const ObjectRecord&)> visit = [&](const ObjectRecord& o) {
        types.insert(o.typeId());
        need(o.textureName);
        // The part is a variant and get_if gives null for any other alternative, so at most one of
        // these branches acts on an object.
        if (auto* d = std::get_if<DoorPart>(&o.part))
            need(d->texture);
        if (auto* p = std::get_if<PlaquePart>(&o.part))
            need(p->texture);
        if (auto* s = std::get_if<SwitchPart>(&o.part))
            for (const auto& t : s->stateTextures)
                need(t);
        if (auto* a = std::get_if<AnimatedPart>(&o.part))
            for (const auto& t : a->frames)
                need(t);
        if (auto* d = std::get_if<DecoPart>(&o.part))
            need(d->texture);
        // Critter records hold a pack and a variant number, not file names, so the names are built
        // with the writer's own functions. Of the frames, just number 0 is looked up.
        if (auto* c = std::get_if<CritterPart>(&o.part)) {
            need(animPackFileName(c->animPack));
            need(animPackFrameName(c->animPack, c->animVariant, 0));
            need(c->headImage);
        }
        // Contents of containers count as well: a type or a texture that occurs nowhere but inside
        // another object is still seen.
        for (const auto& child : o.children)
            visit(child);
    };
    for (const auto& level : levels)
        for (const auto& o : level.objects)
            visit(o);
    return types;
}

TEST(DatagenModules, DemoHoldsEveryObjectClassAndItsTexturesExist) {
    testsupport::TempDir dir;
    writeDemoModule(dir.path());
    std::set<std::string> missing;
    // This call also fills the set of missing names, so it has to come before the check on that
    // set. The types must match exactly: an id too many fails just like one too few.
    EXPECT_EQ((std::set<int>{2, 8, 10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22}),
              objectTypesAndMissingFiles(demoLevels(), dir.file("uw1module"), missing));
    // The streamed message is evaluated on failure alone, so begin() is not dereferenced while the
    // set is empty.
    EXPECT_TRUE(missing.empty()) << *missing.begin();
    EXPECT_TRUE(std::filesystem::exists(dir.file("config.cfg")));
}

TEST(DatagenModules, FullModuleStartsOnOpenFloorAndFindsItsTextures) {
    testsupport::TempDir dir;
    writeFullModule(dir.path());
    std::vector<Level> levels = fullLevels();
    // Integer division gives tile 31 for x, since 31 * 375 = 11625 and 32 * 375 = 12000, so the
    // start lies 8 units short of the next tile; 845 / 375 gives 2.
    EXPECT_NE(TILE_SOLID, levels[0].at(11992 / 375, 845 / 375).type);
    std::set<std::string> missing;
    // The full module is written straight into the given folder, while the demo puts its files
    // into "uw1module" below it. The returned set of types is not needed here.
    objectTypesAndMissingFiles(levels, dir.path(), missing);
    EXPECT_TRUE(missing.empty()) << *missing.begin();
}

TEST(DatagenModules, NoImageSharesItsStemWithANonDescriptionXml) {
    // an image's description file is its stem + ".xml": a font file there would be misread
    testsupport::TempDir dir;
    writeDemoModule(dir.path());
    std::set<std::string> stems;
    for (const auto& f : treeOf(dir.file("uw1module"))) {
        // For a name without a dot, rfind gives npos and npos + 1 wraps to 0, so the whole name is
        // taken as the extension and matches neither picture type.
        std::string ext = f.substr(f.rfind('.') + 1);
        if (ext == "tga" || ext == "bmp")
            stems.insert(f.substr(0, f.rfind('.')));
    }
    // Each font file must exist first; otherwise a renamed font would make the check on the stems
    // pass without testing anything.
    for (const char* font : {"bookmanoldstyle-16", "arial-11", "font5x6p"}) {
        EXPECT_TRUE(std::filesystem::exists(dir.file("uw1module/" + std::string(font) + ".xml")));
        EXPECT_EQ(0u, stems.count(font)) << font;
    }
}

TEST(DatagenFonts, CharactersNeedingEscapesAndWhiteAreWritten) {
    testsupport::TempDir dir;
    writeDemoModule(dir.path());
    std::string xml = testsupport::readFile(dir.file("uw1module/arial-11.xml"));
    // Position 0 means that the file starts with this element, with no XML declaration before it.
    EXPECT_EQ(0u, xml.find("<font name=\"arial-11\" size=\"11\">"));
    EXPECT_NE(std::string::npos, xml.find("<color name=\"white\" value=\"rgb(255,255,255)\"/>"));
    // Once the C++ escapes are removed this reads id="\"": a quote inside the attribute is written
    // with a backslash, not as an XML entity. The backslash is doubled the same way in the next
    // check.
    EXPECT_NE(std::string::npos, xml.find("<char id=\"\\\"\" "));
    EXPECT_NE(std::string::npos, xml.find("<char id=\"\\\\\" "));
    EXPECT_NE(std::string::npos, xml.find("<char id=\" \" textureIndex=\"-1\""));
}

TEST(DatagenModules, EveryLevelFileWalksToItsEndWithAllItsObjects) {
    std::vector<Level> levels = demoLevels();
    std::vector<Level> full = fullLevels();
    EXPECT_EQ(9u, full.size());
    // The demo levels come first, so the index in the failure message counts from 0 through the
    // joined list, not within one module.
    levels.insert(levels.end(), full.begin(), full.end());
    for (size_t i = 0; i < levels.size(); ++i) {
        size_t expected = 0;
        for (const auto& o : levels[i].objects)
            expected += countObjects(o);
        // Compares the records in memory with what a walk over their encoded bytes finds. Counting
        // children on both sides catches a child that is dropped although the file still parses.
        EXPECT_EQ(expected, LevelWalker(encodeLevel(levels[i], materialCount())).walk()) << "level " << i;
    }
    // The 200 are top-level objects; what containers hold is not counted.
    for (const auto& level : full) {
        EXPECT_EQ(64, level.width);
        EXPECT_EQ(64, level.height);
        EXPECT_GE(level.objects.size(), 200u);
    }
}

TEST(DatagenModules, StairsLandOnOpenFloorClearOfTheirReturnTriggers) {
    // a teleport that landed within reach of the trigger home would bounce the player back
    for (const std::vector<Level>& full : {demoLevels(), fullLevels()})
        for (size_t i = 0; i < full.size(); ++i) {
            for (const auto& o : full[i].objects) {
                const auto* trap = std::get_if<TrapPart>(&o.part);
                if (!trap || trap->trapType != TRAP_TELEPORT)
                    continue;
                // args[0] numbers the levels from 1, hence the - 1; args[1] and args[2] are the
                // tile of arrival there.
                const Level& target = full[static_cast<size_t>(trap->args[0] - 1)];
                ASSERT_NE(TILE_SOLID, target.at(trap->args[1], trap->args[2]).type);
                // The teleports of the target level are gathered in a pass of their own, because a
                // trigger may come before the trap it sets off in the object list.
                std::set<u32> teleportLinks;
                for (const auto& t : target.objects) {
                    const auto* p = std::get_if<TrapPart>(&t.part);
                    if (p && p->trapType == TRAP_TELEPORT)
                        teleportLinks.insert(t.linkId);
                }
                for (const auto& t : target.objects) {
                    const auto* trig = std::get_if<TriggerPart>(&t.part);
                    // Of interest are just the move triggers whose target link belongs to a
                    // teleport; others cannot send the player on.
                    if (!trig || trig->kind != TRIGGER_MOVE || !teleportLinks.count(trig->targetLink))
                        continue;
                    // Squared distance in tiles: 0 is the trigger's own tile and 1 its four direct
                    // neighbours, which both fail. A diagonal neighbour gives 1 + 1 = 2 and
                    // passes.
                    int dx = t.tileX - trap->args[1], dy = t.tileY - trap->args[2];
                    EXPECT_GT(dx * dx + dy * dy, 1) << "level " << i + 1 << " lands on a trigger";
                }
            }
        }
}

TEST(DatagenModules, NoObjectStandsBelowTheFloorOfItsTile) {
    for (const std::vector<Level>& levels : {demoLevels(), fullLevels()}) {
        for (const auto& level : levels) {
            for (const auto& o : level.objects) {
                const TileRecord& t = level.at(o.tileX, o.tileY);
                // positions are centres of 7.75-unit steps; the floor's lowest corner is h * 62.5
                EXPECT_GE(o.z * 7.75f + 3.875f, t.floorHeight * 62.5f)
                    << o.name << " at (" << o.tileX << "," << o.tileY << ")";
            }
        }
    }
}

TEST(DatagenLevels, ObjectsStandOnTheLowestHeightStepNotBelowTheFloor) {
    // floor 0: step 0 is centred at 3.875 (step -1 would sit at -3.875);
    // floor 1 (62.5): step 7 is centred at 58.125, step 8 at 65.875;
    // floor 2 (125): step 15 at 120.125, step 16 at 127.875
    EXPECT_EQ(0, heightOnFloor(0));
    EXPECT_EQ(8, heightOnFloor(1));
    EXPECT_EQ(16, heightOnFloor(2));
    // Floor 3 lies at 187.5: step 23 is centred at 182.125, step 24 at 189.875. Eight steps per
    // height is no general rule: they make 62 units, not 62.5, so at height 8 step 64 would be
    // centred at 499.875, just under the floor at 500.
    EXPECT_EQ(24, heightOnFloor(3));
}

TEST(DatagenModules, WallHungObjectsHaveRockBehindThem) {
    // plaques and switches are pushed against the wall their heading points
    // at, wall quads lie on that tile edge and torches hang a step off it:
    // without rock there they float
    const int step[8][2] = {{0, 1}, {}, {1, 0}, {}, {0, -1}, {}, {-1, 0}, {}};
    for (const std::vector<Level>& levels : {demoLevels(), fullLevels()}) {
        for (size_t i = 0; i < levels.size(); ++i) {
            for (const auto& o : levels[i].objects) {
                const auto* deco = std::get_if<DecoPart>(&o.part);
                // A decoration counts as wall-hung for kind 0 alone, and an animated object for
                // the name "torch" alone; a wall object added under another name needs its own
                // condition here.
                bool onWall = std::holds_alternative<PlaquePart>(o.part) ||
                              std::holds_alternative<SwitchPart>(o.part) || (deco && deco->kind == 0) ||
                              (std::holds_alternative<AnimatedPart>(o.part) && o.name == "torch");
                if (!onWall)
                    continue;
                // Has to come before the table is used: the entries for odd headings are (0, 0),
                // so such an object would be tested against its own tile.
                ASSERT_EQ(0, o.heading % 2) << o.name;
                // Heading 2 gives (1, 0): an object on tile (5, 7) needs rock at (6, 7).
                int x = o.tileX + step[o.heading][0], y = o.tileY + step[o.heading][1];
                EXPECT_EQ(static_cast<int>(TILE_SOLID), static_cast<int>(levels[i].at(x, y).type))
                    << o.name << " at (" << o.tileX << "," << o.tileY << ") of level " << i + 1;
            }
        }
    }
}

TEST(DatagenModules, DemoRecordsUseEveryBaseField) {
    // a field that no demo object sets is a case no reader meets on the demo
    bool pickable = false, container = false, owned = false, qualityWord = false, stack = false, link = false;
    std::function<void(const ObjectRecord&)> visit = [&](const ObjectRecord& o) {
        pickable = pickable || o.pickable;
        // The paired conditions must hold on one and the same object; a container without children
        // and children elsewhere do not add up to a case.
        container = container || (o.container && !o.children.empty());
        owned = owned || (o.owned && !o.ownerName.empty());
        qualityWord = qualityWord || (o.quality > 0 && o.qualityClass > 0);
        stack = stack || (o.quantity > 1 && !o.pluralName.empty());
        link = link || o.linkId != 0;
        for (const auto& c : o.children)
            visit(c);
    };
    for (const auto& level : demoLevels())
        for (const auto& o : level.objects)
            visit(o);
    EXPECT_TRUE(pickable);
    EXPECT_TRUE(container);
    EXPECT_TRUE(owned);
    EXPECT_TRUE(qualityWord);
    EXPECT_TRUE(stack);
    EXPECT_TRUE(link);
}

TEST(DatagenModules, FullModuleLevelsAreTheSameOnEveryRun) {
    std::vector<Level> first = fullLevels(), second = fullLevels();
    // Must stop the test on a difference, since the loop indexes the second list by the size of
    // the first.
    ASSERT_EQ(first.size(), second.size());
    // The encoded bytes are compared, so a difference that does not reach the file is not noticed.
    // A plain truth check makes a failure name the level instead of printing byte lists.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(encodeLevel(first[i], materialCount()) == encodeLevel(second[i], materialCount()))
            << "level " << i + 1;
}

TEST(DatagenModules, EveryContainerCanBeTakenToOpenIt) {
    // only the inventory panel opens a container: one the player cannot
    // take keeps what it holds out of reach
    for (const std::vector<Level>& levels : {demoLevels(), fullLevels()}) {
        int holding = 0;
        std::function<void(const ObjectRecord&)> visit = [&](const ObjectRecord& o) {
            // Traps and triggers among the children are not things to take out, so a container
            // with nothing else in it may stay fixed. any_of is false for an empty list.
            const bool holds = std::any_of(o.children.begin(), o.children.end(), [](const ObjectRecord& c) {
                return !std::holds_alternative<TrapPart>(c.part) &&
                       !std::holds_alternative<TriggerPart>(c.part);
            });
            if (o.container && holds) {
                ++holding;
                EXPECT_TRUE(o.pickable) << o.name << " at (" << o.tileX << "," << o.tileY << ")";
            }
            // A container inside another one is held to the same rule.
            for (const auto& c : o.children)
                visit(c);
        };
        for (const auto& level : levels)
            for (const auto& o : level.objects)
                visit(o);
        // Counted anew for each of the two modules, so that neither passes for want of containers
        // to check.
        EXPECT_GT(holding, 1);
    }
}

TEST(DatagenModules, EveryCritterWearsThePortraitOfItsLookAndANameLikeAName) {
    // kinds of one name share a painter, other names have another; no two
    // looks share a portrait
    const std::vector<CritterKind>& kinds = critterKinds();
    // The pairs are compared by address, so an entry is skipped against itself but not against a
    // second entry with equal contents.
    for (const CritterKind& a : kinds)
        for (const CritterKind& b : kinds) {
            if (&a == &b)
                continue;
            // Two truth values are compared: equal names demand equal painters, and different
            // names demand different ones.
            EXPECT_EQ(a.name == b.name, a.look.build == b.look.build) << a.name << " and " << b.name;
            EXPECT_NE(a.head, b.head) << a.name << " and " << b.name;
        }
    for (const std::vector<Level>& levels : {demoLevels(), fullLevels()})
        for (const auto& level : levels)
            for (const auto& o : level.objects) {
                const auto* c = std::get_if<CritterPart>(&o.part);
                if (!c)
                    continue;
                // The expected portrait and name are looked up from the pack and variant stored in
                // the record, the same numbers that select its animation.
                const CritterKind& kind = critterKind(c->animPack, c->animVariant);
                EXPECT_EQ(kind.head, c->headImage) << c->npcName;
                EXPECT_EQ(kind.name, o.name) << c->npcName;
                ASSERT_FALSE(c->npcName.empty()) << o.name;
                // isupper takes an int in the range of unsigned char; a plain char may be
                // negative, which is undefined behaviour there.
                EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c->npcName[0]))) << c->npcName;
            }
}

TEST(DatagenModules, TheDoorTheTrollOpensIsShutUntilHeDoes) {
    const std::vector<Level> levels = demoLevels();
    int doors = 0;
    // The second level of the demo. The condition tests the pointer first, so the position is
    // compared for doors alone.
    for (const auto& o : levels[1].objects)
        if (const auto* d = std::get_if<DoorPart>(&o.part);
            d && o.tileX == TROLL_DOOR_X && o.tileY == TROLL_DOOR_Y) {
            ++doors;
            EXPECT_EQ(0.0f, d->openness);
        }
    // Exactly one door must stand there: if it were moved, the check on its openness would not run
    // and the test would pass without meaning.
    EXPECT_EQ(1, doors);
}
