#include "core/Config.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/Log.h"
#include "core/Platform.h"
#include "core/Stream.h"
#include "core/StringUtils.h"

Config* globalConfig = nullptr;

namespace {

bool isBlank(u8 c) {
    return c == ' ' || c == '\t';
}

// An unquoted value from at to the end of its line or to the next key (a
// token starting with '*'), without the blanks around it: a path may hold
// spaces, and the suggestion must not cut it at the first.
std::string unquotedValue(const u8* buffer, u32 size, u32 at) {
    u32 end = at;
    while (end < size && buffer[end] != '\r' && buffer[end] != '\n' &&
           !(buffer[end] == '*' && (end == at || isBlank(buffer[end - 1]))))
        ++end;
    while (end > at && isBlank(buffer[end - 1]))
        --end;
    return std::string(reinterpret_cast<const char*>(buffer) + at, end - at);
}

// A relative data folder that is not found from the current folder is the
// one beside the program, where config.cfg is, when that one exists: the
// same copy of the game starts from any folder.
std::string fromProgramFolderIfMissing(const std::string& dataPath, const std::string& basePath) {
    if (dataPath.empty() || dataPath[0] == '/' || basePath.empty())
        return dataPath;
    std::error_code ec;
    if (std::filesystem::is_directory(dataPath, ec))
        return dataPath;
    const std::string besideProgram = basePath + dataPath;
    if (std::filesystem::is_directory(besideProgram, ec))
        return besideProgram;
    return dataPath;
}

} // namespace

ControlSettings::ControlSettings()
    : mouseSpeed(3), hardwareCursor(true), cursorMode(false), invertMouse(false),
      spareControlFlag(false), controlTuning{0.005f, 5.0f, 5.0f, 650.0f, 10000.0f} {}

Config::Config() : clockOrigin(getTimeSeconds()) {}

void Config::startClock() {
    clockSeconds = getTimeSeconds() - clockOrigin;
    time = static_cast<float>(clockSeconds);
}

void Config::tickClock() {
    const double now = getTimeSeconds() - clockOrigin;
    frameTime = static_cast<float>(now - clockSeconds);
    clockSeconds = now;
    time = static_cast<float>(now);
}

void Config::setDefaults() {
    basePath = getApplicationDirectory();
    dataPath = basePath + "uw1module";
    enginePath.clear();
    static_cast<RunSettings&>(*this) = RunSettings();
}

void Config::load(const std::string& path) {
    FileInStream* stream = new FileInStream(path);
    if (!stream->isValid()) {
        delete stream;
        return;
    }
    for (;;) {
        std::string symbol = stream->getSymbol();
        if (!symbol.empty() && symbol[0] == '*') {
            if (symbol == "*screen_width")
                screenWidth = stringToInt(stream->getSymbol());
            else if (symbol == "*screen_height")
                screenHeight = stringToInt(stream->getSymbol());
            else if (symbol == "*fullscreen")
                fullscreen = stringToInt(stream->getSymbol()) != 0;
            else if (symbol == "*vsync")
                vsync = stringToInt(stream->getSymbol()) != 0;
            else if (symbol == "*compressedTextures")
                compressedTextures = stringToInt(stream->getSymbol()) != 0;
            else if (symbol == "*stickySettings")
                stickySettings = stringToInt(stream->getSymbol()) != 0;
            else if (symbol == "*debugOutput")
                debugOutput = stringToInt(stream->getSymbol()) != 0;
            else if (symbol == "*datapath") {
                const std::string value = stream->getStringSymbol();
                dataPath = normalizeDirectory(value);
                // Without its start quote the reader stops on the value's
                // first character (after a quote it stops past one); the
                // value is kept for start-up's message, and the load still
                // meets its tokens as ordinary symbols.
                const u32 at = stream->cursor;
                unquotedDataPath.clear();
                unterminatedDataPath.clear();
                if (value.empty() && at < stream->size && stream->buffer[at - 1] != '"')
                    unquotedDataPath = unquotedValue(stream->buffer, stream->size, at);
                else if (value.empty() && at > 0 && stream->buffer[at - 1] == '"' &&
                         !std::memchr(stream->buffer + at, '"', stream->size - at))
                    // A start quote and no end quote: the reader stopped past
                    // the start quote.
                    unterminatedDataPath = unquotedValue(stream->buffer, stream->size, at);
                dataPath = fromProgramFolderIfMissing(dataPath, basePath);
            } else if (symbol == "*enginepath")
                enginePath = normalizeDirectory(stream->getStringSymbol());
        }
        if (symbol.empty())
            break;
    }
    delete stream;
}

void Config::saveStickySettings() {
    FileOutStream* stream = new FileOutStream(basePath + "stickySettings");
    if (stream->isValid()) {
        stream->writeInt(1);
        stream->writeByte(frameFence ? 1 : 0);
        stream->writeInt(frameFenceMode);
        stream->writeByte(compressedTextures ? 1 : 0);
        stream->writeByte(hardwareCursor ? 1 : 0);
        stream->writeByte(invertMouse ? 1 : 0);
        stream->writeByte(spareControlFlag ? 1 : 0);
        stream->writeByte(cursorMode ? 1 : 0);
    } else {
        logLine("WARNING: Failed to save sticky settings.");
    }
    delete stream;
}
