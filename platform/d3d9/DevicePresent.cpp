// Clear, Present and reading pixels back, on the conventions DeviceRender.cpp
// describes: render targets are stored top row first, so Present flips once.
#include "Device.h"
#include "GlCache.h"
#include "PngFile.h"

#include "zolt_platform/sdl_bridge.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zolt_d3d9 {

// --- clear, present, pixels -------------------------------------------------------------
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
    ZD3D_ENTRY("Clear");
    // All argument checks come before the first GL call, so a refused clear leaves both the GL
    // state and the dirty bits as they were.
    if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    if (count && !rects)
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !depthStencil_->format.stencil)
        return D3DERR_INVALIDCALL;
    // Written as a negated range test so that a NaN depth fails too; z < 0 || z > 1 would let it
    // through.
    if (!(z >= 0.f && z <= 1.f))
        return D3DERR_INVALIDCALL;
    if (isLost())
        return D3D_OK;
    makeCurrent();
    // A clear acts on the bound framebuffer, so this one group has to be up to date. Other pending
    // groups keep their bits and wait for applyState at the next draw.
    if (dirty_ & DIRTY_FRAMEBUFFER) {
        applyFramebuffer();
        dirty_ &= ~DIRTY_FRAMEBUFFER;
    }
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        float f[4];
        colorToFloats(color, f);
        glClearColor(f[0], f[1], f[2], f[3]);
        // glClear obeys the write masks, so each buffer named in the flags has its mask opened
        // first; otherwise a masked channel would keep its old contents.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil(GLint(stencil & 0xff));
        glStencilMask(0xff);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // The viewport bounds every clear; the scissor too when it is on.
    RECT area = {LONG(viewport_.X), LONG(viewport_.Y), LONG(viewport_.X + viewport_.Width),
                 LONG(viewport_.Y + viewport_.Height)};
    // Intersects the two rectangles: a viewport spanning x 0..640 with a scissor spanning 100..700
    // leaves 100..640.
    if (rs_[D3DRS_SCISSORTESTENABLE]) {
        area.left = std::max(area.left, scissor_.left);
        area.top = std::max(area.top, scissor_.top);
        area.right = std::min(area.right, scissor_.right);
        area.bottom = std::min(area.bottom, scissor_.bottom);
    }
    setCap(cache_->enabled, CAP_SCISSOR, true);
    auto clearRect = [&](LONG l, LONG t, LONG r, LONG b) {
        l = std::max(l, area.left);
        t = std::max(t, area.top);
        r = std::min(r, area.right);
        b = std::min(b, area.bottom);
        // A rectangle wholly outside the area ends up inverted here, and glScissor rejects
        // negative sizes.
        if (l >= r || t >= b)
            return;
        glScissor(l, t, r - l, b - t);
        glClear(bits);
    };
    if (count == 0) {
        clearRect(area.left, area.top, area.right, area.bottom);
    } else {
        for (DWORD i = 0; i < count; ++i)
            clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    // The masks and scissor were changed behind the state groups' back. Marking them makes the
    // next applyState put the wanted values back.
    dirty_ |= DIRTY_COLORWRITE | DIRTY_DEPTH | DIRTY_STENCIL | DIRTY_SCISSOR;
    return D3D_OK;
}

// Copies the back buffer to the window through readFbo_, stretching if the sizes differ, then
// swaps. A lost device is reported as an error here, while Clear and the draws return success and
// do nothing.
HRESULT Device::Present(const RECT* src, const RECT* dst, HWND override, const RGNDATA* dirtyRegion) {
    ZD3D_ENTRY("Present");
    (void)dirtyRegion;
    if (isLost())
        return D3DERR_DEVICELOST;
    makeCurrent();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    RECT s = src ? *src : RECT{0, 0, LONG(pp.BackBufferWidth), LONG(pp.BackBufferHeight)};
    RECT d = dst ? *dst : RECT{0, 0, dw, dh};
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                              backBuffer_->glTexture, 0);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A blit is clipped by the scissor test, so a leftover scissor would cut the picture.
    setCap(cache_->enabled, CAP_SCISSOR, false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const bool same = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
    // Top row first in the back buffer, bottom row first in the window.
    gl.glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, dh - d.top, d.right, dh - d.bottom,
                         GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    // Detaching leaves readFbo_ with no hold on the back buffer's texture. Binding fbo_ to both
    // targets then lets later draws reach the render targets without DIRTY_FRAMEBUFFER.
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    dirty_ |= DIRTY_SCISSOR | DIRTY_COLORWRITE;
    zoltOnFramePresented(override ? override : presentHwnd_);
    return D3D_OK;
}

// Rows arrive in stored order, top first, so no flip is needed. The pitch must be a whole number
// of pixels because GL counts row length in pixels: 2560 bytes at 4 per pixel becomes 640.
bool Device::readSurfacePixels(Surface* s, uint8_t* out, UINT pitch) {
    if (!s->colorTexture() || !s->format.bytesPerPixel || pitch % s->format.bytesPerPixel)
        return false;
    makeCurrent();
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->colorTexture(),
                              GLint(s->colorLevel()));
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / s->format.bytesPerPixel));
    glReadPixels(0, 0, GLsizei(s->width), GLsizei(s->height), s->format.glFormat, s->format.glType, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return glGetError() == GL_NO_ERROR;
}

void Device::writeSurfacePixels(Surface* s, const uint8_t* in, UINT pitch) {
    if (!s->colorTexture() || !s->format.bytesPerPixel)
        return;
    makeCurrent();
    // Uploading through the reserved unit leaves the other units' texture bindings alone.
    bindUploadTexture(s->colorTexture());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / s->format.bytesPerPixel));
    glTexSubImage2D(GL_TEXTURE_2D, GLint(s->colorLevel()), 0, 0, GLsizei(s->width), GLsizei(s->height),
                    s->format.glFormat, s->format.glType, in);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

bool Device::capturePng(const char* path) {
    if (!path || !backBuffer_)
        return false;
    const UINT w = backBuffer_->width, h = backBuffer_->height;
    std::vector<uint8_t> bgra(size_t(w) * h * 4);
    const FormatInfo* argb = findFormat(D3DFMT_A8R8G8B8);
    // Read as 32-bit ARGB whatever the back buffer's format.
    Surface probe(this, Surface::Kind::BackBuffer, w, h, *argb, D3DPOOL_SYSTEMMEM, 0, false,
                  Ownership::ContainerLevel);
    // The probe borrows the back buffer's texture under a 32-bit format, so glReadPixels does the
    // conversion. The name is taken back right after the read, before either return, because
    // backBuffer_ still owns it.
    probe.glTexture = backBuffer_->glTexture;
    bool ok = readSurfacePixels(&probe, bgra.data(), w * 4);
    probe.glTexture = 0;
    if (!ok)
        return false;
    // Without alpha in the back buffer every pixel is opaque.
    return writePngFile(path, bgra.data(), w, h, w * 4, true, backBuffer_->format.format != D3DFMT_A8R8G8B8);
}

} // namespace zolt_d3d9
