// The Direct3D 9 face against direct OpenGL doing the same work: many small
// immediate draws of screen quads with state changes between them (text and
// sprites), and one large indexed mesh (a level). Each pair draws the same
// pixels into a 256 x 256 target and waits for the GPU at the end of a batch.
#include "d3d9.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int SIZE = 256;
constexpr int QUADS = 2000;
// 256 x 256 makes 65,536 vertices, numbered 0 to 65,535, which is exactly what a 16-bit index can
// reach. A larger grid would wrap the indices in makeMesh.
constexpr int GRID = 256; // mesh of GRID x GRID vertices

// The field order is the one SCREEN_FVF prescribes, so fields and flags must change together. The
// OpenGL side reads the same memory through pointers to x, diffuse and u, and skips rhw and
// specular.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    D3DCOLOR specular;
    float u, v;
};
constexpr DWORD SCREEN_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Matches MESH_FVF field for field. BM_MeshDirectGl also writes the offsets of the normal (12) and
// of the texture coordinates (24) as plain numbers, so a new field must be carried over there.
struct MeshVertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD MESH_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// The quads of one batch: a grid of 6 x 6 pixel cells, four vertices each.
std::vector<ScreenVertex> makeQuads() {
    std::vector<ScreenVertex> v;
    v.reserve(QUADS * 4);
    for (int i = 0; i < QUADS; ++i) {
        // The modulus of 248 keeps a quad's far edge inside the target. Quad 41 starts at x = 246,
        // y = 0; quad 42 has i * 6 = 252, so it moves to x = 4 in the next row, y = 7. Row 36
        // would start at 252 and wraps to y = 4, so later quads overlap earlier ones.
        float x = float((i * 6) % (SIZE - 8)), y = float(((i * 6) / (SIZE - 8)) * 7 % (SIZE - 8));
        // The multiplication wraps modulo 2^32 and scatters the colours of neighbouring quads. The
        // alpha of 0x80 is about one half, so blending really mixes with what lies below.
        D3DCOLOR c = 0x80000000u | (uint32_t(i * 2654435761u) & 0xffffffu);
        // Top left, top right, bottom left, bottom right: the order in which a strip of four
        // vertices covers the quad with two triangles.
        v.push_back({x, y, 0.5f, 1.f, c, 0, 0.f, 0.f});
        v.push_back({x + 6, y, 0.5f, 1.f, c, 0, 1.f, 0.f});
        v.push_back({x, y + 6, 0.5f, 1.f, c, 0, 0.f, 1.f});
        v.push_back({x + 6, y + 6, 0.5f, 1.f, c, 0, 1.f, 1.f});
    }
    return v;
}

void makeMesh(std::vector<MeshVertex>* verts, std::vector<uint16_t>* idx) {
    for (int j = 0; j < GRID; ++j)
        for (int i = 0; i < GRID; ++i) {
            // Dividing by GRID - 1 makes the last column and row land exactly on 1, so the mesh
            // spans -1 to 1 and fills the target without any transform. The depth stays between
            // 0.4 and 0.6, inside the clip range of both interfaces.
            float x = float(i) / (GRID - 1) * 2.f - 1.f, y = float(j) / (GRID - 1) * 2.f - 1.f;
            verts->push_back({x, y, 0.5f + 0.1f * std::sin(x * 7.f), 0.f, 0.f, -1.f, x * 4.f, y * 4.f});
        }
    for (int j = 0; j + 1 < GRID; ++j)
        for (int i = 0; i + 1 < GRID; ++i) {
            // The corners of one cell: for i = j = 0 they are 0, 1, 256 and 257, giving the
            // triangles 0, 1, 256 and 256, 1, 257. The 255 x 255 cells make 130,050 triangles, and
            // the last d is 65,535.
            uint16_t a = uint16_t(j * GRID + i), b = uint16_t(a + 1), c = uint16_t(a + GRID),
                     d = uint16_t(c + 1);
            idx->insert(idx->end(), {a, b, c, c, b, d});
        }
}

std::vector<uint32_t> checker(int n, uint32_t a, uint32_t b) {
    std::vector<uint32_t> t(size_t(n) * n);
    // x ^ y is odd where exactly one coordinate is odd, so texel (0, 0) gets b and its direct
    // neighbours get a.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            t[size_t(y) * n + x] = ((x ^ y) & 1) ? a : b;
    return t;
}

// --- the layer ----------------------------------------------------------------
struct Layer {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DTexture9* tex[2] = {};
    // Builds the device, two checker textures and the states for the small draws. BM_MeshLayer
    // starts from the same states and switches lighting and depth testing back on.
    Layer() {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = pp.BackBufferHeight = SIZE;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                          D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, &pp, &device);
        for (int i = 0; i < 2; ++i) {
            device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[i], nullptr);
            D3DLOCKED_RECT lr;
            tex[i]->LockRect(0, &lr, nullptr, 0);
            std::vector<uint32_t> c = checker(16, i ? 0xffffffffu : 0xff808080u, 0xff202020u);
            // Copied row by row because Pitch, the distance between rows in the locked memory, may
            // be larger than the 64 bytes of 16 texels.
            for (int y = 0; y < 16; ++y)
                std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &c[y * 16], 64);
            tex[i]->UnlockRect(0);
        }
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Colour and alpha both become texture times diffuse, the counterpart of GL_MODULATE in
        // Direct. The alpha operation has to be set, since stage 0 by default takes the texture's
        // alpha alone, which is opaque here and would hide the vertex alpha.
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    // Children go before their parents: textures, then the device, then the Direct3D object that
    // made it.
    ~Layer() {
        for (auto* t : tex)
            t->Release();
        device->Release();
        d3d->Release();
    }
};

// The device is made outside the timed loop, so only the draws count. The texture alternates with
// every quad, blending is on for every third, and the magnification filter changes after every
// two. BM_SmallDrawsDirectGl repeats this pattern and must be changed along with it, or the pair
// no longer compares the same work.
void BM_SmallDrawsLayer(benchmark::State& state) {
    Layer l;
    IDirect3DDevice9* d = l.device;
    std::vector<ScreenVertex> quads = makeQuads();
    for (auto _ : state) {
        d->BeginScene();
        d->SetFVF(SCREEN_FVF);
        for (int i = 0; i < QUADS; ++i) {
            d->SetTexture(0, l.tex[i & 1]);
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, (i % 3) == 0);
            d->SetSamplerState(0, D3DSAMP_MAGFILTER, (i & 2) ? D3DTEXF_LINEAR : D3DTEXF_POINT);
            d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, &quads[size_t(i) * 4], sizeof(ScreenVertex));
        }
        d->EndScene();
        // Blocks until the drawing is done; without it the loop would time little more than the
        // queuing of commands.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * QUADS);
}
BENCHMARK(BM_SmallDrawsLayer)->Unit(benchmark::kMillisecond);

void BM_MeshLayer(benchmark::State& state) {
    Layer l;
    IDirect3DDevice9* d = l.device;
    std::vector<MeshVertex> verts;
    std::vector<uint16_t> idx;
    makeMesh(&verts, &idx);
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    d->CreateVertexBuffer(UINT(verts.size() * sizeof(MeshVertex)), D3DUSAGE_WRITEONLY, MESH_FVF,
                          D3DPOOL_DEFAULT, &vb, nullptr);
    d->CreateIndexBuffer(UINT(idx.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib,
                         nullptr);
    void* p;
    // An offset and size of 0 lock the whole buffer.
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, verts.data(), verts.size() * sizeof(MeshVertex));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, idx.data(), idx.size() * 2);
    ib->Unlock();
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    // No light is enabled, so the lit colour is this ambient value times the white material, about
    // one half. The normals are fetched but do not alter the picture.
    d->SetRenderState(D3DRS_AMBIENT, 0xff808080);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    D3DMATERIAL9 m = {};
    m.Diffuse = m.Ambient = {1, 1, 1, 1};
    d->SetMaterial(&m);
    d->SetTexture(0, l.tex[1]);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    for (auto _ : state) {
        d->BeginScene();
        // Only depth is cleared; the mesh covers the whole target, so old colours are overwritten
        // anyway.
        d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.f, 0);
        d->SetFVF(MESH_FVF);
        d->SetStreamSource(0, vb, 0, sizeof(MeshVertex));
        d->SetIndices(ib);
        d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(verts.size()), 0, UINT(idx.size() / 3));
        d->EndScene();
        glFinish();
    }
    // Unbinds the buffers first so that the device no longer holds on to them when they are
    // released.
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}
BENCHMARK(BM_MeshLayer)->Unit(benchmark::kMillisecond);

// --- direct OpenGL ------------------------------------------------------------------
// The same drawing written straight to OpenGL's fixed function, into a
// framebuffer object of the same size, as a hand-made renderer would.
struct Direct {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint fbo = 0, color = 0, depth = 0, tex[2] = {};
    // Entry points newer than OpenGL 1.1, which are fetched at run time once a context exists; the
    // older functions are called directly.
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLGENBUFFERSPROC genBuffers;
    PFNGLBINDBUFFERPROC bindBuffer;
    PFNGLBUFFERDATAPROC bufferData;
    PFNGLDRAWRANGEELEMENTSPROC drawRangeElements;

    template <class T> T load(const char* name) { return reinterpret_cast<T>(SDL_GL_GetProcAddress(name)); }
    // The order matters: SDL reads the profile attribute when the context is made, and creating
    // the context also makes it current, which the loads and all later gl calls rely on. The
    // compatibility profile is needed for the fixed-function matrices, lighting and client arrays
    // used below.
    Direct() {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        window = SDL_CreateWindow("bench", 0, 0, SIZE, SIZE, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = SDL_GL_CreateContext(window);
        genFramebuffers = load<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
        bindFramebuffer = load<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
        framebufferTexture2D = load<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
        genRenderbuffers = load<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
        bindRenderbuffer = load<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
        renderbufferStorage = load<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
        framebufferRenderbuffer = load<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
        genBuffers = load<PFNGLGENBUFFERSPROC>("glGenBuffers");
        bindBuffer = load<PFNGLBINDBUFFERPROC>("glBindBuffer");
        bufferData = load<PFNGLBUFFERDATAPROC>("glBufferData");
        drawRangeElements = load<PFNGLDRAWRANGEELEMENTSPROC>("glDrawRangeElements");
        genFramebuffers(1, &fbo);
        bindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        // A null pointer reserves the storage without filling it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, SIZE, SIZE, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        genRenderbuffers(1, &depth);
        bindRenderbuffer(GL_RENDERBUFFER, depth);
        // The same depth and stencil layout as the layer's D3DFMT_D24S8.
        renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, SIZE, SIZE);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        for (int i = 0; i < 2; ++i) {
            glGenTextures(1, &tex[i]);
            glBindTexture(GL_TEXTURE_2D, tex[i]);
            std::vector<uint32_t> c = checker(16, i ? 0xffffffffu : 0xff808080u, 0xff202020u);
            // On a little-endian machine a 0xAARRGGBB value lies in memory as blue, green, red,
            // alpha, hence GL_BGRA with bytes.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, c.data());
            // The default minification filter expects mipmaps, and a texture with a single level
            // would then count as incomplete and not be sampled. This filter and the level limit
            // avoid that.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        glViewport(0, 0, SIZE, SIZE);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Deleting the context also frees the framebuffer, textures and buffers made in it, so the
    // benchmarks do not delete them one by one.
    ~Direct() {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void BM_SmallDrawsDirectGl(benchmark::State& state) {
    Direct g;
    std::vector<ScreenVertex> quads = makeQuads();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Direct3D 9 puts pixel centres at whole coordinates, OpenGL at halves. The shift of half a
    // pixel sends x = 0 to 0.5, the centre of the first pixel. Near 0 and far -1 turn z from 0..1
    // into -1..1, so the quads' 0.5 keeps a window depth of 0.5.
    glOrtho(-0.5, SIZE - 0.5, -0.5, SIZE - 0.5, 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (auto _ : state) {
        for (int i = 0; i < QUADS; ++i) {
            glBindTexture(GL_TEXTURE_2D, g.tex[i & 1]);
            if (i % 3 == 0)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            // The filter belongs to the texture here, not to a sampler stage. Texture 0 serves
            // quads 0, 2, 4 and so on, so its filter flips each time it is bound again, and the
            // same holds for texture 1.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (i & 2) ? GL_LINEAR : GL_NEAREST);
            const ScreenVertex* v = &quads[size_t(i) * 4];
            // No array buffer is bound in this benchmark, so these are real addresses, and the
            // vertices are read from the program's memory at each draw, as with DrawPrimitiveUP.
            glVertexPointer(3, GL_FLOAT, sizeof(ScreenVertex), &v->x);
            // GL_BGRA as the component count reads a D3DCOLOR in its own byte order, so both sides
            // share the same vertices.
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(ScreenVertex), &v->diffuse);
            glTexCoordPointer(2, GL_FLOAT, sizeof(ScreenVertex), &v->u);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * QUADS);
}
BENCHMARK(BM_SmallDrawsDirectGl)->Unit(benchmark::kMillisecond);

void BM_MeshDirectGl(benchmark::State& state) {
    Direct g;
    std::vector<MeshVertex> verts;
    std::vector<uint16_t> idx;
    makeMesh(&verts, &idx);
    GLuint buffers[2];
    g.genBuffers(2, buffers);
    g.bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    g.bufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(MeshVertex)), verts.data(),
                 GL_STATIC_DRAW);
    g.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    g.bufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    // Matches the layer's ambient and material; again no light is enabled.
    const float ambient[4] = {0.5f, 0.5f, 0.5f, 1.f}, white[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    glEnable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, g.tex[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (auto _ : state) {
        // Needed on every turn: under the default test, GL_LESS, a second drawing at equal depth
        // would be rejected and its pixels would cost almost nothing.
        glClear(GL_DEPTH_BUFFER_BIT);
        // With a buffer bound to GL_ARRAY_BUFFER, the pointers are byte offsets into it.
        glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), reinterpret_cast<void*>(0));
        glNormalPointer(GL_FLOAT, sizeof(MeshVertex), reinterpret_cast<void*>(12));
        glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), reinterpret_cast<void*>(24));
        // The range end is inclusive, hence size - 1. The null pointer means offset 0 in the bound
        // index buffer.
        g.drawRangeElements(GL_TRIANGLES, 0, GLuint(verts.size() - 1), GLsizei(idx.size()), GL_UNSIGNED_SHORT,
                            nullptr);
        glFinish();
    }
}
BENCHMARK(BM_MeshDirectGl)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Set before any benchmark runs, because SDL chooses its video driver when video is
    // initialised. The last argument, 0, leaves a value the caller has already set in place.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ZOLT_HEADLESS", "1", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
