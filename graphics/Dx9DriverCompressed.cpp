// The compressed-texture cache: one DDS per "bmp" or "tga" image, brought up
// to date at start-up.
#include <d3dx9.h>

#include <ctime>

#include "core/Array.h"
#include "core/Config.h"
#include "core/FileDatabase.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "core/Stream.h"
#include "core/StringUtils.h"
#include "graphics/Dx9Driver.h"
#include "graphics/TextureDescription.h"

namespace {

// A DDS file's magic and header, before its levels.
const u64 DDS_FILE_HEADER_BYTES = 128;

// The program's data folder is always a root of the file database, so the
// next start finds there what this one wrote, whatever folder the game is
// started from and wherever the images lie.
std::string cacheFolder() {
    return (globalConfig ? globalConfig->basePath : std::string()) + "data/compressedTextures/";
}

// Makes every missing folder of the path (which ends in '/').
void createDirectoryPath(const std::string& folder) {
    for (size_t i = 1; i < folder.size(); ++i)
        if (folder[i] == '/')
            createDirectory(folder.substr(0, i));
}

// Each cached file says which image it was made from, in a note beside it:
// the cache folder serves every module the program plays, and two modules
// may hold images of one name. The note holds the image's identity (its
// canonical path), so that no spelling of its path, nor the folder the game
// starts from, makes the cached file stale. The note is no file the game
// looks up: it is read and written beside the cached file only.
std::string sourceNoteName(const std::string& cacheFile) {
    return removeExtension(cacheFile) + ".source";
}

bool madeFrom(const std::string& cacheName, const std::string& identity) {
    if (identity.empty())
        return false;
    FileInStream file(sourceNoteName(FileDatabase::instance()->getFullName(cacheName)));
    if (!file.isValid())
        return false;
    return std::string(reinterpret_cast<const char*>(file.buffer), file.size) == identity;
}

void noteSource(const std::string& cacheFile, const std::string& identity) {
    FileOutStream out(sourceNoteName(cacheFile));
    if (out.isValid())
        out.writeString(identity);
}

} // namespace

void Dx9Driver::checkCompressedTextures() {
    double start = getTimeSeconds();
    u64 cacheBytesWritten = 0;
    FileDatabase* database = FileDatabase::instance();

    Array<std::string> workNames;
    Array<D3DFORMAT> workFormats;
    Array<int> workLevels;

    const char* const extensions[] = {"bmp", "tga"};
    for (const char* extension : extensions) {
        Array<std::string> paths;
        database->getFilesWithExtension(extension, paths);
        for (const std::string& path : paths) {
            std::string name = getFileName(path);
            std::string description = removeExtension(name) + ".xml";
            TextureDescription wanted;
            bool described = false;
            time_t descriptionTime = 0;
            if (database->exists(description)) {
                FileInStream file(description);
                if (readTextureDescription(file.isValid() ? file.buffer : nullptr,
                                           file.isValid() ? file.size : 0, description, wanted))
                    descriptionTime = database->getModificationTime(description);
                described = true;
            }
            if (!described)
                wanted.format = std::string(extension) == "bmp" ? D3DFMT_DXT1 : D3DFMT_DXT5;

            std::string cacheName = removeExtension(name) + ".dds";
            bool stale = !database->exists(cacheName) || !madeFrom(cacheName, resolveInputPath(name));
            if (!stale) {
                time_t cacheTime = database->getModificationTime(cacheName);
                stale = cacheTime < database->getModificationTime(name) ||
                        (described && cacheTime < descriptionTime);
            }
            if (stale) {
                workNames.add(name);
                workFormats.add(wanted.format);
                workLevels.add(wanted.mipLevels);
            }
        }
    }

    int n = workNames.count;
    const std::string folder = cacheFolder();
    if (n > 0)
        createDirectoryPath(folder);
    for (int i = 0; i < n; ++i) {
        const std::string& name = workNames[i];
        if (gfxStatusMessageHook)
            gfxStatusMessageHook("Compressing texture " + intToString(i) + " of " + intToString(n) + " (" +
                                 name + ")");

        FileInStream image(name);
        if (!image.isValid())
            continue;
        // Weighed as the game would hold the texture, by the image's header,
        // and charged while it is made, so that the check can make no more
        // than the game could; what it writes has a bound of its own.
        TextureWeight weight;
        if (!weighTexture(image.buffer, image.size, workLevels[i], workFormats[i], weight))
            continue;
        const u64 written = weight.levelBytes + DDS_FILE_HEADER_BYTES;
        if (written > cacheWriteLimit - std::min(cacheBytesWritten, cacheWriteLimit)) {
            if (!cacheWriteLimitReported) {
                logLine("WARNING: The compressed textures of one start may take %u MB: '%s' waits for the "
                        "next start",
                        static_cast<unsigned>(cacheWriteLimit >> 20), name.c_str());
                cacheWriteLimitReported = true;
            }
            continue;
        }
        if (!chargeTexture(weight))
            continue;
        IDirect3DTexture9* texture = nullptr;
        HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
            device, image.buffer, image.size, D3DX_DEFAULT, D3DX_DEFAULT, workLevels[i], 0, workFormats[i],
            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
        if (FAILED(hr) || !texture) {
            settleTexture(weight, false);
            continue;
        }
        std::string cacheFile = folder + removeExtension(name) + ".dds";
        hr = D3DXSaveTextureToFileA(cacheFile.c_str(), D3DXIFF_DDS, texture, nullptr);
        if (SUCCEEDED(hr)) {
            cacheBytesWritten += written;
            if (!database->exists(cacheFile))
                database->addFile(cacheFile);
            noteSource(cacheFile, resolveInputPath(name));
        } else if (!cacheSaveFailureReported) {
            // Otherwise every start-up would recompress in silence.
            logLine("WARNING: Failed to save compressed texture '%s'", cacheFile.c_str());
            cacheSaveFailureReported = true;
        }
        texture->Release();
        settleTexture(weight, false);
    }

    logLine("Checking compressed textures took %f seconds", getTimeSeconds() - start);
}
