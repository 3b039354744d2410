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

// Each cached file says which image it was made from, in a file beside it:
// the cache folder serves every module the program plays, and two modules
// may hold images of one name.
std::string sourceNoteName(const std::string& stem) {
    return stem + ".source";
}

bool madeFrom(const std::string& stem, const std::string& imagePath) {
    FileDatabase* database = FileDatabase::instance();
    const std::string note = sourceNoteName(stem);
    if (!database->exists(note))
        return false;
    FileInStream file(database->getFullName(note));
    if (!file.isValid())
        return false;
    return std::string(reinterpret_cast<const char*>(file.buffer), file.size) == imagePath;
}

void noteSource(const std::string& folder, const std::string& stem, const std::string& imagePath) {
    const std::string path = folder + sourceNoteName(stem);
    FileOutStream out(path);
    if (!out.isValid())
        return;
    out.writeString(imagePath);
    if (!FileDatabase::instance()->exists(path))
        FileDatabase::instance()->addFile(path);
}

} // namespace

void Dx9Driver::checkCompressedTextures() {
    double start = getTimeSeconds();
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
            bool stale = !database->exists(cacheName) || !madeFrom(removeExtension(name), path);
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
        IDirect3DTexture9* texture = nullptr;
        HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
            device, image.buffer, image.size, D3DX_DEFAULT, D3DX_DEFAULT, workLevels[i], 0, workFormats[i],
            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
        if (FAILED(hr) || !texture)
            continue;
        std::string cacheFile = folder + removeExtension(name) + ".dds";
        hr = D3DXSaveTextureToFileA(cacheFile.c_str(), D3DXIFF_DDS, texture, nullptr);
        if (SUCCEEDED(hr)) {
            if (!database->exists(cacheFile))
                database->addFile(cacheFile);
            noteSource(folder, removeExtension(name), database->getFullName(name));
        } else if (!cacheSaveFailureReported) {
            // Otherwise every start-up would recompress in silence.
            logLine("WARNING: Failed to save compressed texture '%s'", cacheFile.c_str());
            cacheSaveFailureReported = true;
        }
        texture->Release();
    }

    logLine("Checking compressed textures took %f seconds", getTimeSeconds() - start);
}
