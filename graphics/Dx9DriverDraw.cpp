// Immediate-mode drawing from the caller's memory, transforms, lighting.
#include <cmath>

#include "graphics/DX9Mesh.h"
#include "graphics/Dx9Driver.h"
#include "graphics/Dx9Internal.h"

namespace {

// One immediate draw: state, counters, format, the draw itself. Drawing from
// user memory unbinds stream 0, so no mesh is bound afterwards. A draw with
// no whole primitive is skipped: its count would reach the device as a huge
// unsigned number.
template <typename V>
bool drawUser(Dx9Driver& driver, D3DPRIMITIVETYPE type, int primitives, int triangles, const V* vertices,
              int count) {
    // Null vertices count as nothing to draw as well. A skipped draw still returns true, sends no
    // pending state and leaves the counters as they were.
    if (primitives < 1 || !vertices)
        return true;
    // Must come before the draw, which runs with whatever state the device holds at that moment.
    driver.applyState();
    driver.triangleCount += triangles;
    // Counts the vertices passed in, not those used: a list of 7 adds 2 triangles but 7 vertices.
    driver.vertexCount += count;
    // The format and the stride both come from V, so each vertex type's FVF must describe its
    // exact memory layout.
    driver.device->SetFVF(V::FVF);
    driver.device->DrawPrimitiveUP(type, primitives, vertices, sizeof(V));
    boundStreamMesh = nullptr;
    driver.drawCallCount += 1;
    return true;
}

// The indexed counterpart, for triangle lists only. Indices count from vertices[0], and each must
// be below vertexCount, the range announced to the device. Leftover indices are dropped: 7 indices
// draw 2 triangles.
template <typename V>
bool drawUserIndexed(Dx9Driver& driver, const V* vertices, int vertexCount, const u16* indices,
                     int indexCount) {
    int primitives = indexCount / 3;
    if (primitives < 1 || vertexCount < 1 || !vertices || !indices)
        return true;
    driver.applyState();
    driver.triangleCount += primitives;
    driver.vertexCount += vertexCount;
    driver.device->SetFVF(V::FVF);
    driver.device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, vertexCount, primitives, indices,
                                          D3DFMT_INDEX16, vertices, sizeof(V));
    boundStreamMesh = nullptr;
    driver.drawCallCount += 1;
    return true;
}

// Each vertex after the second adds a triangle, so 4 vertices make 2. A count below 3 gives zero
// or a negative number, which drawUser skips.
template <typename V> bool strip(Dx9Driver& driver, const V* vertices, int count) {
    return drawUser(driver, D3DPT_TRIANGLESTRIP, count - 2, count - 2, vertices, count);
}

template <typename V> bool list(Dx9Driver& driver, const V* vertices, int count) {
    return drawUser(driver, D3DPT_TRIANGLELIST, count / 3, count / 3, vertices, count);
}

// Two vertices make a line, so 5 draw 2 lines. The zero keeps lines out of the triangle counter,
// though they still add to the vertex and draw call counters.
template <typename V> bool lines(Dx9Driver& driver, const V* vertices, int count) {
    return drawUser(driver, D3DPT_LINELIST, count / 2, 0, vertices, count);
}

} // namespace

// Virtual methods cannot be templates, so there is one overload per vertex type, each letting the
// compiler deduce V for the shared helper.
bool Dx9Driver::drawTriangleStrip(const ScreenVertex* v, int count) {
    return strip(*this, v, count);
}
bool Dx9Driver::drawTriangleStrip(const LitVertex* v, int count) {
    return strip(*this, v, count);
}
bool Dx9Driver::drawTriangleStrip(const PositionVertex* v, int count) {
    return strip(*this, v, count);
}
bool Dx9Driver::drawTriangleStrip(const ColoredNormalVertex* v, int count) {
    return strip(*this, v, count);
}
bool Dx9Driver::drawTriangleStrip(const NormalVertex* v, int count) {
    return strip(*this, v, count);
}

bool Dx9Driver::drawTriangleList(const ScreenVertex* v, int count) {
    return list(*this, v, count);
}
bool Dx9Driver::drawTriangleList(const LitVertex* v, int count) {
    return list(*this, v, count);
}
bool Dx9Driver::drawTriangleList(const PositionVertex* v, int count) {
    return list(*this, v, count);
}
bool Dx9Driver::drawTriangleList(const ColoredNormalVertex* v, int count) {
    return list(*this, v, count);
}
bool Dx9Driver::drawTriangleList(const NormalVertex* v, int count) {
    return list(*this, v, count);
}

bool Dx9Driver::drawLineList(const ScreenVertex* v, int count) {
    return lines(*this, v, count);
}
bool Dx9Driver::drawLineList(const LitVertex* v, int count) {
    return lines(*this, v, count);
}
bool Dx9Driver::drawLineList(const PositionVertex* v, int count) {
    return lines(*this, v, count);
}
bool Dx9Driver::drawLineList(const ColoredNormalVertex* v, int count) {
    return lines(*this, v, count);
}
bool Dx9Driver::drawLineList(const NormalVertex* v, int count) {
    return lines(*this, v, count);
}

bool Dx9Driver::drawIndexedTriangleList(const ScreenVertex* v, int vertexCount, const u16* indices,
                                        int indexCount) {
    return drawUserIndexed(*this, v, vertexCount, indices, indexCount);
}
bool Dx9Driver::drawIndexedTriangleList(const LitVertex* v, int vertexCount, const u16* indices,
                                        int indexCount) {
    return drawUserIndexed(*this, v, vertexCount, indices, indexCount);
}
bool Dx9Driver::drawIndexedTriangleList(const PositionVertex* v, int vertexCount, const u16* indices,
                                        int indexCount) {
    return drawUserIndexed(*this, v, vertexCount, indices, indexCount);
}
bool Dx9Driver::drawIndexedTriangleList(const ColoredNormalVertex* v, int vertexCount, const u16* indices,
                                        int indexCount) {
    return drawUserIndexed(*this, v, vertexCount, indices, indexCount);
}
bool Dx9Driver::drawIndexedTriangleList(const NormalVertex* v, int vertexCount, const u16* indices,
                                        int indexCount) {
    return drawUserIndexed(*this, v, vertexCount, indices, indexCount);
}

// 0 is wireframe and 1 is solid; any other value leaves the current mode in place.
void Dx9Driver::setFillMode(int mode) {
    if (mode == 0)
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    else if (mode == 1)
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}

void Dx9Driver::setAmbientLight(const Color& colour) {
    GfxDriver::setAmbientLight(colour);
    ambientPacked = packColor(colour);
    device->SetRenderState(D3DRS_AMBIENT, ambientPacked);
}

// Returns the setting from before the call, so a caller can switch lighting and later pass the
// result back to restore it. The device is told only of changes, so lightingEnabled has to match
// its real state.
bool Dx9Driver::setLighting(bool on) {
    if (on == lightingEnabled)
        return lightingEnabled;
    bool previous = lightingEnabled;
    lightingEnabled = on;
    device->SetRenderState(D3DRS_LIGHTING, on ? TRUE : FALSE);
    return previous;
}

// The base call comes first because the member viewMatrix is what gets sent, not the argument.
void Dx9Driver::setViewMatrix(const Matrix& m) {
    GfxDriver::setViewMatrix(m);
    sendTransform(device, D3DTS_VIEW, viewMatrix);
}

// Builds the view from up, the direction f and their cross product x. Nothing is normalised here,
// so the lengths of up and at - eye carry into the matrix.
void Dx9Driver::setViewLookAt(const Vector3& eye, const Vector3& at, const Vector3& up) {
    Vector3 f = at - eye;
    Vector3 x(up.y * f.z - up.z * f.y, up.z * f.x - up.x * f.z, up.x * f.y - up.y * f.x);
    // With f (0,0,1) and up (0,-1,0) the product is (-1,0,0); the flip makes it (1,0,0), the same
    // x as for an upright up.
    if (up.y < 0.0f)
        x = -x;
    // The axes fill the columns, and the last row moves the eye to the origin. With eye (0,0,-5)
    // and f (0,0,1), m[3][2] is 5, so the world origin lands 5 in front of the viewer.
    Matrix& m = viewMatrix;
    m.m[0][0] = x.x, m.m[0][1] = up.x, m.m[0][2] = f.x, m.m[0][3] = 0.0f;
    m.m[1][0] = x.y, m.m[1][1] = up.y, m.m[1][2] = f.y, m.m[1][3] = 0.0f;
    m.m[2][0] = x.z, m.m[2][1] = up.z, m.m[2][2] = f.z, m.m[2][3] = 0.0f;
    m.m[3][0] = -dot(x, eye), m.m[3][1] = -dot(up, eye), m.m[3][2] = -dot(f, eye), m.m[3][3] = 1.0f;
    sendTransform(device, D3DTS_VIEW, viewMatrix);
}

void Dx9Driver::setPerspective(float fovY, float aspect, float zNear, float zFar) {
    GfxDriver::setPerspective(fovY, aspect, zNear, zFar);
    sendTransform(device, D3DTS_PROJECTION, projectionMatrix);
}

// Each matrix fills four registers of four floats, starting at 95: three matrices take 95 to 106.
// Vertex shaders must read them from there, and the matrices must lie back to back in memory.
void Dx9Driver::setVertexShaderMatrices(const Matrix* matrices, int count) {
    if (count < 1 || !matrices)
        return;
    setVertexShaderConstants(95, &matrices[0].m[0][0], 4 * count);
}
