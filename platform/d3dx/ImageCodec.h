// The device-free half of the D3DX face: image file readers (TGA, BMP, DDS),
// pixel-format packing and unpacking with DXT compression, resampling and mip
// generation, and the DDS writer. The texture calls in Texture.cpp sit on
// top; tests and fuzz targets use this directly.
//
// Every reader takes untrusted bytes: a malformed, truncated or unsupported
// file gives D3DXERR_INVALIDDATA, never a read outside the buffer, and an
// allocation is only made for pixels whose data the file really holds.
#pragma once

#include "wintypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zolt::d3dx {

// Pixel formats by their D3DFORMAT values (a plain number here, so that this
// half needs no Direct3D header).
enum Format : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A8B8G8R8 = 32,
    FMT_X8B8G8R8 = 33,
    FMT_P8 = 41,
    FMT_L8 = 50,
    FMT_DXT1 = 0x31545844, // 'D','X','T','1'
    FMT_DXT2 = 0x32545844,
    FMT_DXT3 = 0x33545844,
    FMT_DXT4 = 0x34545844,
    FMT_DXT5 = 0x35545844,
};

constexpr HRESULT RESULT_INVALIDDATA = static_cast<HRESULT>(0x88760B59);
constexpr HRESULT RESULT_INVALIDCALL = static_cast<HRESULT>(0x8876086C);

// Neither side of an image may exceed this (the largest texture a device of
// this layer makes).
constexpr uint32_t MAX_IMAGE_SIDE = 16384;

// Texels as 0xAARRGGBB (D3DCOLOR), rows from the top-left.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> texels;

    uint32_t at(uint32_t x, uint32_t y) const { return texels[static_cast<size_t>(y) * width + x]; }
};

enum class FileType { TGA, BMP, DDS };

// A decoded TGA or BMP file.
struct DecodedImage {
    Image image;
    FileType type = FileType::TGA;
    uint32_t fileFormat = FMT_UNKNOWN; // what the file stores (e.g. R8G8B8 for 24 bits, P8 for a palette)
    bool hasAlpha = false;             // the file carries alpha: the texture's own format is A8R8G8B8
};

// A stretch of one texel value within a row: `count` texels from column x.
struct Run {
    uint32_t x = 0;
    uint32_t count = 0;
    uint32_t texel = 0;
};

// Receives the rows of an image as a reader decodes them, each row once:
// the readers never hold a whole image of their own, so what a decode keeps
// is what its sink keeps.
class RowSink {
  public:
    // The image's size, before any row; false refuses the image (the reader
    // then fails with E_OUTOFMEMORY, before decoding a texel).
    virtual bool begin(uint32_t width, uint32_t height) = 0;
    // Row y, counted from the top: width texels, left to right. Rows come
    // from the top down or from the bottom up, as the file stores them.
    virtual void row(uint32_t y, const uint32_t* texels) = 0;
    // Whether, after begin, the sink would rather have a row as its runs: a
    // sink that sums texels adds a run in one step, where spreading it into
    // a row would cost a step per texel.
    virtual bool takesRuns() const { return false; }
    // Row y as runs that together cover it once, in any order; given in
    // place of row(y, ...) only to a sink that takes runs.
    virtual void runs(uint32_t y, const Run* runs, size_t count) {
        (void)y;
        (void)runs;
        (void)count;
    }

  protected:
    ~RowSink() = default;
};

// The rows into a whole image at the file's size, up to maxTexels texels
// (a larger image is refused before any is decoded).
class ImageSink final : public RowSink {
  public:
    explicit ImageSink(Image& out, size_t maxTexels) : out_(out), maxTexels_(maxTexels) {}
    bool begin(uint32_t width, uint32_t height) override;
    void row(uint32_t y, const uint32_t* texels) override;

  private:
    Image& out_;
    size_t maxTexels_;
};

// What a file's header says, read without decoding a pixel.
struct ImageInfo {
    FileType type = FileType::TGA;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = FMT_UNKNOWN; // as stored (see DecodedImage::fileFormat; a DDS's own format)
    uint32_t levels = 1;           // a DDS's stored levels; 1 for the others
    bool hasAlpha = false;
};

// The readers' own header reads, behind readImageInfo.
HRESULT readTgaInfo(const uint8_t* data, size_t size, ImageInfo& out);
HRESULT readBmpInfo(const uint8_t* data, size_t size, ImageInfo& out);

// Fails (D3DXERR_INVALIDDATA) exactly where the file's decode would, except
// for faults found only inside the pixel data (a colour index outside the
// map, a run past the end).
HRESULT readImageInfo(const uint8_t* data, size_t size, ImageInfo& out);

// The readers. The Image forms decode at most maxTexels texels: a larger
// image is refused by its header (E_OUTOFMEMORY) before anything is
// allocated. The row forms hand each row to the sink instead.
HRESULT decodeTga(const uint8_t* data, size_t size, DecodedImage& out, size_t maxTexels);
HRESULT decodeBmp(const uint8_t* data, size_t size, DecodedImage& out, size_t maxTexels);
HRESULT decodeTgaRows(const uint8_t* data, size_t size, RowSink& sink, DecodedImage& out);
// `info`, when given, is what readImageInfo said of the same bytes: what it
// knows (a 32-bit file's use of its fourth byte) is not worked out again.
HRESULT decodeBmpRows(const uint8_t* data, size_t size, RowSink& sink, DecodedImage& out,
                      const ImageInfo* info = nullptr);

// What the readers have done in this process, for tests that prove a
// bound by counts.
struct DecodeCounters {
    uint64_t texels = 0;        // texels the readers decoded (rows handed to sinks)
    uint64_t largestImage = 0;  // texels of the largest whole image a sink made
    uint64_t weighedTexels = 0; // source texels the float resampling weighed, once per tap
    uint64_t summedTexels = 0;  // source texels the whole-number shrink summed one by one, once per row fed
    uint64_t summedRuns = 0;    // runs it summed in one step each, once per row fed
    uint64_t summedBlocks = 0;  // DXT blocks a shrink by whole blocks summed without decoding texels
    uint64_t halvedTexels = 0;  // source texels a halving on the way to a shrink averaged
};
DecodeCounters& decodeCounters();

// A parsed DDS file; the level data points into the caller's buffer.
struct DdsLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};
struct DdsImage {
    uint32_t format = FMT_UNKNOWN; // DXT1..DXT5, A8R8G8B8, X8R8G8B8, A8B8G8R8, X8B8G8R8 or R8G8B8
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<DdsLevel> levels; // largest first, at least one
};

HRESULT parseDds(const uint8_t* data, size_t size, DdsImage& out);
// What a parsed DDS says of itself, as readImageInfo gives it.
void describeDds(const DdsImage& dds, ImageInfo& out);

// Which reader a file needs: "DDS " and "BM" by their magic, anything else
// is tried as TGA (which has none).
FileType sniffFileType(const uint8_t* data, size_t size);

// Formats this half can pack, unpack and write.
bool isKnownFormat(uint32_t format);
bool isDxtFormat(uint32_t format);
bool formatHasAlpha(uint32_t format);

// Bytes in one row of texels (of 4x4 blocks for DXT), and the number of rows.
size_t formatRowBytes(uint32_t format, uint32_t width);
uint32_t formatRowCount(uint32_t format, uint32_t height);
// Bytes of a whole tightly packed surface; 0 for an unknown format.
size_t formatSurfaceBytes(uint32_t format, uint32_t width, uint32_t height);

// Surface data of a known format (rows pitch bytes apart) to texels.
void unpackSurface(uint32_t format, uint32_t width, uint32_t height, const uint8_t* src, size_t pitch,
                   Image& out);
// The channel sums (alpha, red, green, blue) of the 16 texels of one DXT
// block as unpackSurface decodes them, texels equal to a non-zero colourKey
// counted as transparent black: what averaging the decoded block would add.
void dxtBlockSums(uint32_t format, const uint8_t* block, uint32_t colourKey, uint32_t sums[4]);
// The sums of a row of blocks added to sums (four per texel): each of
// `width` texels takes the next blocksPerTexel blocks.
void dxtRowSums(uint32_t format, const uint8_t* blocks, uint32_t width, uint32_t blocksPerTexel,
                uint32_t colourKey, uint64_t* sums);

// Texels to surface data of a known format; DXT formats are compressed
// (DXT1 with one-bit alpha where a texel's alpha is below 128; DXT2 and DXT4
// premultiply). pitch must hold formatRowBytes.
void packSurface(uint32_t format, const Image& image, uint8_t* dst, size_t pitch);

// Image filters, the low byte of a D3DX_FILTER value.
enum Filter : uint32_t {
    FILTER_NONE = 1,
    FILTER_POINT = 2,
    FILTER_LINEAR = 3,
    FILTER_TRIANGLE = 4,
    FILTER_BOX = 5,
};

// The image at a new size. NONE copies without scaling (top-left, the rest
// transparent black); POINT takes the nearest texel; the others average the
// covered texels when shrinking and interpolate linearly when growing.
Image resizeImage(const Image& src, uint32_t width, uint32_t height, uint32_t filter);

// resizeImage folded into the decode: rows go in as a reader makes them
// and only the resized image is kept, with a few rows of the source (the
// same texels resizeImage gives for rows from the top down; rows from the
// bottom up may round one step apart where three or more source rows meet).
// Texels equal to a non-zero colourKey become transparent black first.
class ResizingSink final : public RowSink {
  public:
    ResizingSink(Image& out, uint32_t width, uint32_t height, uint32_t filter, uint32_t colourKey);
    ~ResizingSink();
    bool begin(uint32_t width, uint32_t height) override;
    void row(uint32_t y, const uint32_t* texels) override;
    bool takesRuns() const override;
    void runs(uint32_t y, const Run* runs, size_t count) override;

  private:
    struct State;
    void gatherRow(uint32_t j, uint32_t weight, const uint32_t* texels);
    void gatherRuns(uint32_t j, uint32_t weight, const Run* runs, size_t count);
    void finishRow(uint32_t j);
    Image& out_;
    uint32_t width_, height_, filter_, colourKey_;
    std::unique_ptr<State> state_;
};

// A decode shrunk to width x height by a ratio of 2 or more on an axis
// halves that axis first, as often as the side stays even and at least
// twice the kept side: each halving averages 2 x 2 (or 2 x 1) texels
// rounded half up, two channels to a word, which costs far less than the
// whole-number shrink, and that shrink then sums a quarter of the texels
// (or fewer) for each halving. Rows go to sink() as to a ResizingSink,
// from the top down or from the bottom up, each once; a row whose partner
// does not come next is dropped (no reader hands rows in another order).
class ShrinkingSinks {
  public:
    ShrinkingSinks(Image& out, uint32_t srcWidth, uint32_t srcHeight, uint32_t width, uint32_t height,
                   uint32_t filter, uint32_t colourKey);
    ~ShrinkingSinks();
    RowSink& sink();
    // The halvings in front of the shrink.
    size_t halvings() const { return halvers_.size(); }

  private:
    class Halver;
    ShrinkingSinks(Image& out, uint32_t width, uint32_t height, uint32_t filter, uint32_t colourKey,
                   const std::vector<std::pair<bool, bool>>& steps);
    ResizingSink resize_;
    std::vector<std::unique_ptr<Halver>> halvers_; // the first one takes the decode's rows
};

// A DXT level shrunk by whole blocks: when each destination texel covers
// whole 4 x 4 blocks (its sides divide the level's, by multiples of 4) the
// average is made from each block's sums, with no texel decoded, and the
// texels are the ones a ResizingSink gives for the decoded level. False
// (nothing made) for any other size.
bool shrinkDxtByBlocks(uint32_t format, const DdsLevel& level, uint32_t width, uint32_t height,
                       uint32_t colourKey, Image& out);

// Number of levels of a full mip chain for the size (down to 1 x 1).
uint32_t fullMipCount(uint32_t width, uint32_t height);
// Size of level `level` of a chain whose top level is width x height.
uint32_t mipSide(uint32_t side, uint32_t level);

// A complete DDS file: header, then each level's tightly packed data,
// largest first. levels[i] must hold formatSurfaceBytes of level i.
std::vector<uint8_t> buildDds(uint32_t format, uint32_t width, uint32_t height,
                              const std::vector<std::vector<uint8_t>>& levels);

} // namespace zolt::d3dx
