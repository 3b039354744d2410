/*
 * Looks up the OpenGL entry points listed in Gl.h and notes whether the driver offers S3TC. A
 * context must be current when loadGlFunctions runs.
 */
#include "Gl.h"

#include <SDL.h>

#include <cstring>

namespace zolt_d3d9 {

GlFunctions gl;
bool gGlHasS3tc = true;

bool loadGlFunctions() {
    static bool loaded = false;
    if (loaded)
        return true;
    bool complete = true;
#define ZOLT_GL_LOAD(type, name)                                                                             \
    gl.name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));                                          \
    if (!gl.name)                                                                                            \
        complete = false;
    ZOLT_GL_FUNCTIONS(ZOLT_GL_LOAD)
#undef ZOLT_GL_LOAD
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    gGlHasS3tc = ext && std::strstr(ext, "GL_EXT_texture_compression_s3tc");
    // Only a complete load is remembered; after a failure, the next call looks everything up
    // again.
    loaded = complete;
    return complete;
}

} // namespace zolt_d3d9
