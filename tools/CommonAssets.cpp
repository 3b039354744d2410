// What both modules share: the world materials and every picture, the
// fonts, the item-quality words and the critter animation packs.
#include "DemoModule.h"

#include "content/Critters.h"
#include "content/Cutscenes.h"
#include "content/Furniture.h"
#include "content/LevelKit.h"
#include "content/Paint.h"
#include "content/PixelFont.h"
#include "content/Textures.h"
#include "writers/AttackWriter.h"
#include "writers/CursorWriter.h"
#include "writers/FontWriter.h"
#include "writers/ScreenWriter.h"
#include "writers/TextureDescriptionWriter.h"
#include "writers/WorldListWriters.h"

#include <functional>
#include <stdexcept>

namespace datagen {

namespace {

// Writes the pictures, descriptions, item words, critter packs and fonts that a module needs, and
// then its levels. A table of material sources drives much of it: each row pairs the record stored
// in materials.dat with a paint function and a file format, and the row's position is the material
// id that levels use. Painted images go through one encoder switch into the ModuleFolder, which is
// the state shared by all the writing steps. writeDemoModule calls writeCommonAssets first and
// writeLevels last, so the totals are read once everything else has been written.
enum class Format { Tga24, Tga32, Bmp24, Bmp32 };

// The format alone picks the encoder; the extension in the name is not looked at. Callers must
// keep the two in step: "planks.bmp" passed with Tga24 would hold TGA data under a BMP name. A new
// Format value needs its own case here, since a value without one writes nothing.
void writeImage(ModuleFolder& folder, const std::string& name, const Image& image, Format format) {
    switch (format) {
    case Format::Tga24:
        folder.write(name, encodeTga(image, 24));
        break;
    case Format::Tga32:
        folder.write(name, encodeTga(image, 32));
        break;
    case Format::Bmp24:
        folder.write(name, encodeBmp(image, 24));
        break;
    case Format::Bmp32:
        folder.write(name, encodeBmp(image, 32));
        break;
    }
}

// The description's file name is derived from the picture's name, so pass exactly the name given
// to writeImage. Nothing here checks that the picture exists.
void describe(ModuleFolder& folder, const std::string& image, const std::string& format, int mipLevels) {
    folder.write(textureDescriptionName(image), textureDescriptionText({format, mipLevels}));
}

// Only entry reaches materials.dat; the other fields tell writeCommonAssets how to make the
// picture files. paint is called with frames 0 to frames - 1, and still materials ignore the
// argument. The rows are brace-initialised, so the order of the fields matters.
struct MaterialSource {
    MaterialEntry entry;
    Format format;
    std::function<Image(int frame)> paint;
    int frames = 1; // frames after the first are always written as TGA
};

std::vector<MaterialSource> materialSources() {
    const int S = 128;
    // Sized up front so that rows can be assigned by id. An id left without a row would keep an
    // empty paint function, and calling that in writeCommonAssets throws std::bad_function_call.
    std::vector<MaterialSource> m(MAT_COUNT);
    // The demo's stone door uses "stone_wall.tga" by its literal name to blend with the wall
    // around it, so a rename here must be made there too.
    m[MAT_STONE] = {{"stone_wall.tga", "a rough stone wall", 0}, Format::Tga24, [=](int) {
                        return paintStoneBlocks(S, rgb(128, 124, 116), rgb(70, 66, 60), 4, 2, 1);
                    }};
    m[MAT_BRICK] = {{"brick_wall.bmp", "a wall of red bricks", 0}, Format::Bmp24, [=](int) {
                        return paintStoneBlocks(S, rgb(150, 70, 50), rgb(170, 160, 140), 8, 4, 2);
                    }};
    m[MAT_MOSS] = {{"mossy_stone.tga", "a damp, mossy wall", 0}, Format::Tga32, [=](int) {
                       return paintMossyStone(S, 3);
                   }};
    m[MAT_PANEL] = {{"wood_panel.bmp", "wooden panelling", 0}, Format::Bmp32, [=](int) {
                        return paintWoodPlanks(S, rgb(140, 96, 56), 6, true, 4);
                    }};
    m[MAT_DARK_STONE] = {{"dark_stone.tga", "a wall of dark granite", 0}, Format::Tga24, [=](int) {
                             return paintStoneBlocks(S, rgb(76, 80, 96), rgb(36, 36, 44), 3, 2, 5);
                         }};
    m[MAT_COBBLES] = {{"cobbles.tga", "a cobbled floor", 0}, Format::Tga24, [=](int) {
                          return paintCobbles(S, rgb(120, 116, 108), 6, 6);
                      }};
    m[MAT_PLANKS] = {{"planks.bmp", "a floor of wooden planks", 0}, Format::Bmp24, [=](int) {
                         return paintWoodPlanks(S, rgb(150, 104, 60), 5, false, 7);
                     }};
    m[MAT_DIRT] = {
        {"dirt.tga", "a floor of packed earth", 0}, Format::Tga24, [=](int) { return paintDirt(S, 8); }};
    m[MAT_MARBLE] = {{"marble.tga", "a floor of polished marble", 0}, Format::Tga32, [=](int) {
                         return paintMarble(S, 9);
                     }};
    m[MAT_CEILING] = {{"ceiling_stone.tga", "a low stone ceiling", 0}, Format::Tga24, [=](int) {
                          return paintRoughCeiling(S, 10);
                      }};
    m[MAT_BEAMS] = {{"ceiling_beams.bmp", "a ceiling of old beams", 0}, Format::Bmp24, [=](int) {
                        return paintWoodPlanks(S, rgb(96, 64, 40), 3, false, 11);
                    }};
    // The trailing 4 is the frame count: paint runs with f = 0 to 3 and gives water.tga,
    // water_1.tga, water_2.tga and water_3.tga.
    m[MAT_WATER] = {{"water.tga", "dark, cold water", 16},
                    Format::Tga24,
                    [=](int f) { return paintWater(S, f, 4, 12); },
                    4};
    // Three frames in mixed formats: lava.bmp comes first, followed by lava_1.tga and lava_2.tga.
    m[MAT_LAVA] = {
        {"lava.bmp", "glowing lava", 32}, Format::Bmp24, [=](int f) { return paintLava(S, f, 3, 13); }, 3};
    m[MAT_WINDOW] = {{"window.tga", "a window", WINDOW_MATERIAL_FLAGS}, Format::Tga24, [=](int) {
                         return paintWindow(S);
                     }};
    return m;
}

std::string stem(const std::string& name) {
    // With no dot, rfind gives npos and substr returns the whole name. Only the last dot counts,
    // so "lava.bmp" becomes "lava".
    return name.substr(0, name.rfind('.'));
}

std::vector<std::string> qualityWords() {
    // 16 classes of six words. Word 0 stands for quality 0 (and below), which
    // most things have, so it is empty: no word in the description. Words 1
    // to 5 rise with the quality (1..15, 16..31, ... 64..79).
    const char* classes[16][6] = {
        {"", "broken", "battered", "serviceable", "keen", "masterwork"}, // weapons
        {"", "ruined", "worn", "sound", "sturdy", "splendid"},           // armour
        {"", "rotten", "stale", "edible", "fresh", "delicious"},         // food
        {"", "murky", "watered", "clear", "fine", "sparkling"},          // drink
        {"", "torn", "stained", "legible", "clean", "illuminated"},      // books and scrolls
        {"", "", "", "", "", ""},                                        // keys
        {"", "cracked", "cloudy", "bright", "brilliant", "flawless"},    // gems
        {"", "bent", "tarnished", "dull", "polished", "gleaming"},       // coins and metal
        {"", "split", "warped", "solid", "fine", "carved"},              // wooden things
        {"", "shattered", "chipped", "whole", "clear", "flawless"},      // glass
        {"", "crumbling", "weathered", "solid", "smooth", "polished"},   // stone
        {"", "frayed", "threadbare", "sound", "soft", "rich"},           // cloth
        {"", "spent", "flickering", "steady", "bright", "blazing"},      // light sources
        {"", "dead", "withered", "healthy", "lush", "blooming"},         // plants
        {"", "faint", "humming", "glowing", "pulsing", "blazing"},       // magic
        {"", "shabby", "plain", "decent", "fine", "priceless"},          // anything else
    };
    // Flattened row by row into 96 words, so a word sits at class * 6 + word. Food (class 2) of
    // quality 40 falls in 32..47, word 3, which is index 15, "edible". Each row must keep all six
    // entries, with "" for no word: a shorter row would leave null pointers, which std::string
    // cannot be built from.
    std::vector<std::string> words;
    for (auto& c : classes)
        for (const char* w : c)
            words.push_back(w);
    return words;
}

// All three fonts receive this same table, so a colour added here reaches each of them.
std::vector<NamedColor> fontColors() {
    return {{"white", 255, 255, 255},    {"black", 0, 0, 0},      {"ink", 60, 40, 32},
            {"red", 220, 40, 32},        {"green", 60, 180, 60},  {"blue", 70, 110, 230},
            {"yellow", 252, 212, 0},     {"grey", 150, 150, 150}, {"gold", 230, 186, 60},
            {"parchment", 236, 222, 186}};
}

} // namespace

// writeLevels hands this count to encodeLevel along with each level.
int materialCount() {
    return MAT_COUNT;
}

// Lets level code reuse a material's picture on an object, as the demo's marble pillars do with
// "marble.tga". An id out of range gives an empty string. The whole table is rebuilt on each call,
// and the name is returned by value because the table dies with the call.
std::string materialPicture(int material) {
    const std::vector<MaterialSource> m = materialSources();
    return material >= 0 && material < static_cast<int>(m.size())
               ? m[static_cast<size_t>(material)].entry.frame0
               : std::string();
}

GeneratedModule writeLevels(ModuleFolder& folder, const std::vector<Level>& levels,
                            const std::string& prefix) {
    GeneratedModule out;
    for (size_t i = 0; i < levels.size(); ++i) {
        // File numbers start at 1 while the vector starts at 0: with prefix "demo_level",
        // levels[0] becomes demo_level1.lev.
        std::string name = prefix + std::to_string(i + 1) + ".lev";
        folder.write(name, encodeLevel(levels[i], materialCount()));
        out.levelFiles.push_back(name);
        // Adds the length of the level's own object list; the children inside each record are not
        // walked here.
        out.objects += levels[i].objects.size();
    }
    folder.write("levels.dat", encodeLevelList(out.levelFiles));
    // Both totals are read after levels.dat is written, so that the list itself is counted.
    out.files = folder.fileCount();
    out.bytes = folder.byteCount();
    return out;
}

void writeCommonAssets(ModuleFolder& folder) {
    // World materials and their frames.
    std::vector<MaterialEntry> entries;
    for (const auto& m : materialSources()) {
        // Entries are collected in table order, which keeps each one's position equal to its MAT_
        // id. Sorting or skipping rows would make levels show the wrong materials.
        entries.push_back(m.entry);
        writeImage(folder, m.entry.frame0, m.paint(0), m.format);
        // Starts at 1 because frame 0 has already been written under the entry's own name and
        // format.
        for (int k = 1; k < m.frames; ++k)
            writeImage(folder, stem(m.entry.frame0) + "_" + std::to_string(k) + ".tga", m.paint(k),
                       Format::Tga24);
    }
    folder.write("materials.dat", encodeMaterials(entries));
    // A few description files: compression formats and mip chains chosen by hand.
    describe(folder, "stone_wall.tga", "DXT1", 0);
    describe(folder, "brick_wall.bmp", "DXT1", 4);
    describe(folder, "mossy_stone.tga", "DXT5", 0);
    describe(folder, "marble.tga", "R8G8B8", 1);
    describe(folder, "water.tga", "A8R8G8B8", 3);

    folder.write("itemqualities.dat", encodeItemQualities(qualityWords()));

    // Object pictures.
    writeImage(folder, INVISIBLE_TEXTURE, paintInvisible(), Format::Tga32);
    // The demo levels name these pictures as plain strings, so a rename here must be repeated
    // there. One picture may serve several objects: key_iron.tga is both the iron key and the bone
    // key.
    writeImage(folder, "key_iron.tga", paintKey(rgb(150, 150, 160)), Format::Tga32);
    writeImage(folder, "key_gold.tga", paintKey(rgb(230, 186, 60)), Format::Tga32);
    writeImage(folder, "book_red.tga", paintBook(rgb(150, 30, 30)), Format::Tga32);
    writeImage(folder, "book_blue.tga", paintBook(rgb(40, 60, 150)), Format::Tga32);
    writeImage(folder, "book_map.tga", paintBook(rgb(40, 120, 60)), Format::Tga32);
    writeImage(folder, "coins.tga", paintCoins(), Format::Tga32);
    writeImage(folder, "gem_ruby.tga", paintGem(rgb(200, 30, 50)), Format::Tga32);
    writeImage(folder, "gem_emerald.tga", paintGem(rgb(40, 190, 80)), Format::Tga32);
    writeImage(folder, "gem_crystal.tga", paintGem(rgb(170, 200, 255)), Format::Tga32);
    writeImage(folder, "bottle.tga", paintBottle(), Format::Tga32);
    writeImage(folder, "apple.tga", paintApple(), Format::Tga32);
    writeImage(folder, "chest.tga", paintChest(), Format::Tga32);
    writeImage(folder, "bag.tga", paintBag(), Format::Tga32);
    writeImage(folder, "barrel.tga", paintBarrel(), Format::Tga32);
    writeImage(folder, "skull.tga", paintSkull(), Format::Tga32);
    writeImage(folder, "chair.tga", paintChair(), Format::Tga32);
    // The names torch_0.tga to torch_3.tga must match the list that the demo's torch() gives to
    // makeAnimated.
    for (int f = 0; f < 4; ++f)
        writeImage(folder, "torch_" + std::to_string(f) + ".tga", paintTorch(f), Format::Tga32);
    writeImage(folder, "lever_up.tga", paintLever(true), Format::Tga24);
    writeImage(folder, "lever_down.tga", paintLever(false), Format::Tga24);
    writeImage(folder, "plaque.tga", paintPlaque(), Format::Tga24);
    writeImage(folder, "painting.bmp", paintPainting(), Format::Bmp24);
    writeImage(folder, "door_wood.tga", paintWoodDoor(), Format::Tga24);
    writeImage(folder, "bars_iron.bmp", paintIronBars(), Format::Bmp24);
    writeImage(folder, "gravestone.tga", paintGravestone(), Format::Tga24);
    describe(folder, "painting.bmp", "DXT1", 1);
    describe(folder, "key_gold.tga", "A8R8G8B8", 0);

    // Critters: each kind's portrait and its pack's frames; the pack file
    // once per pack, with its first variant.
    for (const CritterKind& kind : critterKinds()) {
        writeImage(folder, kind.head, paintCritterHead(kind), Format::Tga24);
        // Built for every variant, not just the first, because each variant has its own frame
        // pictures even though the pack file is shared.
        CritterPackImages images = buildCritterPack(kind.name, kind.look);
        // Variant 0 supplies the pack file for all variants of its pack, so a later variant with a
        // different build would not fit the stored frame sizes. The throw stops generation there,
        // leaving the files already written in the folder. A pack also needs a variant 0, or its
        // pack file is never written.
        if (kind.variant == 0)
            folder.write(animPackFileName(kind.pack), encodeAnimPack(images.pack));
        else if (critterKind(kind.pack, 0).look.build != kind.look.build)
            throw std::logic_error("the variants of a pack share its frame sizes");
        for (size_t f = 0; f < images.frames.size(); ++f)
            writeImage(folder, animPackFrameName(kind.pack, kind.variant, static_cast<int>(f)),
                       images.frames[f], Format::Tga32);
    }

    // Fonts: the two larger ones rasterised from DejaVu, the small one drawn
    // pixel by pixel; glyph textures stay uncompressed and unmipped.
    const std::string dir = ZOLT_FONT_DIR;
    // The first field names the font and the second gives the outlines it is drawn from:
    // bookmanoldstyle-16 is rasterised from DejaVuSerif. ZOLT_FONT_DIR must therefore be a folder
    // holding both DejaVu files.
    const FontDesign outlineFonts[] = {
        {"bookmanoldstyle-16", dir + "/DejaVuSerif.ttf", 16, 16.0f, 16, 0, fontColors()},
        {"arial-11", dir + "/DejaVuSans.ttf", 11, 11.0f, 11, 0, fontColors()},
    };
    std::vector<FontFiles> fonts;
    for (const FontDesign& design : outlineFonts)
        fonts.push_back(buildFont(design));
    PixelFontDesign small;
    small.name = "font5x6p";
    small.glyphs = smallFontGlyphs();
    small.colors = fontColors();
    fonts.push_back(buildPixelFont(small));
    // Outline and pixel fonts both arrive as FontFiles, so one loop writes them all. The texture
    // and its description must use the same textureName to stay paired.
    for (const FontFiles& files : fonts) {
        folder.write(files.name + ".xml", files.xml);
        writeImage(folder, files.textureName, files.texture, Format::Tga32);
        describe(folder, files.textureName, "A8R8G8B8", 1);
    }

    writeCursorImages(folder);
    writeScreens(folder);
    writeAttacks(folder);
    writeFurniture(folder);
}

} // namespace datagen
