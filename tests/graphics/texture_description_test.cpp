// Texture description files: the two elements read, what a missing element
// or a bad value leaves, and the format names.
#include "GfxTestSupport.h"
#include "graphics/TextureDescription.h"

namespace {

// Feeds small XML texts to readTextureDescription and single names to textureFormatFromName, and
// compares what comes back with a table. Each read starts from an output already holding DXT5 and
// 7 levels, so a row that still expects those values shows a field the reader left alone. The log
// is captured afresh for each row, which ties a warning to the text that caused it.
TEST(TextureDescription, ElementsAndValues) {
    const struct {
        const char* text;
        D3DFORMAT format;
        int levels;
        bool parsed;
        const char* warning;
    } table[] = {
        {"<t><format name=\"DXT1\"/><mipmap numLevels=\"1\"/></t>", D3DFMT_DXT1, 1, true, nullptr},
        {"<any><mipmap numLevels=\"3\"/><format name=\"A8R8G8B8\"/></any>", D3DFMT_A8R8G8B8, 3, true,
         nullptr},
        {"<t><format name=\"R8G8B8\"/></t>", D3DFMT_R8G8B8, 7, true, nullptr},
        {"<t><mipmap numLevels=\"2\"/></t>", D3DFMT_DXT5, 2, true, nullptr},
        {"<t>text only</t>", D3DFMT_DXT5, 7, true, nullptr},
        {"<t><format name=\"dxt5\"/></t>", D3DFMT_UNKNOWN, 7, true,
         "WARNING: Texture XML file 'd.xml' contained an unknown format name dxt5"},
        {"<t><format/></t>", D3DFMT_UNKNOWN, 7, true,
         "WARNING: Texture XML file 'd.xml' contained an unknown format name "},
        {"<t><mipmap numLevels=\"x\"/></t>", D3DFMT_DXT5, 0, true, nullptr},
        {"<t><mipmap numLevels=\"-4\"/></t>", D3DFMT_DXT5, 0, true, nullptr},
        {"<t><mipmap numLevels=\"99999999999\"/></t>", D3DFMT_DXT5, MAX_TEXTURE_MIP_LEVELS, true, nullptr},
        {"<t><b><format name=\"DXT3\"/></b></t>", D3DFMT_DXT5, 7, true, nullptr}, // children only
        {"<t><format name=\"DXT1\"></t>", D3DFMT_UNKNOWN, 0, false, nullptr},
        {"", D3DFMT_UNKNOWN, 0, false, nullptr},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        coretest::CapturedLog log;
        TextureDescription out;
        // DXT5 and 7 are marks to recognise later. A parsed text without a format element keeps
        // DXT5, while a text that fails to parse must overwrite both marks, with D3DFMT_UNKNOWN
        // and 0.
        out.format = D3DFMT_DXT5; // what the caller had before
        out.mipLevels = 7;
        std::string text = row.text;
        EXPECT_EQ(readTextureDescription(reinterpret_cast<const u8*>(text.data()),
                                         static_cast<u32>(text.size()), "d.xml", out),
                  row.parsed);
        EXPECT_EQ(out.format, row.format);
        // Levels that are not a number or are negative come out as 0, and too large a number is
        // held at MAX_TEXTURE_MIP_LEVELS: "x" and "-4" give 0, "99999999999" gives the maximum.
        EXPECT_EQ(out.mipLevels, row.levels);
        std::vector<std::string> lines = log.lines();
        if (row.warning) {
            // The whole log is compared, so a second warning for the same text would fail the row
            // as well.
            EXPECT_EQ(lines, std::vector<std::string>{row.warning});
        } else if (row.parsed) {
            EXPECT_TRUE(lines.empty()) << testing::PrintToString(lines);
        } else {
            ASSERT_EQ(lines.size(), 1u);
            // Only the start of the line is fixed here, as the rest is the parser's own
            // description of the error.
            EXPECT_EQ(lines[0].rfind("WARNING: Failed to parse texture XML file d.xml - error is ", 0), 0u)
                << lines[0];
        }
    }
}

TEST(TextureDescription, FormatNamesAreExact) {
    const struct {
        const char* name;
        D3DFORMAT format;
    } table[] = {{"DXT1", D3DFMT_DXT1},     {"DXT2", D3DFMT_DXT2},        {"DXT3", D3DFMT_DXT3},
                 {"DXT4", D3DFMT_DXT4},     {"DXT5", D3DFMT_DXT5},        {"A8R8G8B8", D3DFMT_A8R8G8B8},
                 {"R8G8B8", D3DFMT_R8G8B8}, {"X8R8G8B8", D3DFMT_UNKNOWN}, {"DXT1 ", D3DFMT_UNKNOWN},
                 {"", D3DFMT_UNKNOWN}};
    // A trailing space is enough to make a name unknown, and so is a real Direct3D format that is
    // not among the accepted names, such as X8R8G8B8.
    for (const auto& row : table)
        EXPECT_EQ(textureFormatFromName(row.name), row.format) << row.name;
}

} // namespace
