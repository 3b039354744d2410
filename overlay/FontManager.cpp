/*
 * Turns strings into textured glyph quads and sends them to the screen in batches. Once a font is
 * current, drawText moves a pen along the string, stepping by glyphAdvance, and leaves the quads
 * in that font's own batch. Nothing is drawn until flushAll sets the render state and empties the
 * batches. Colour, alignment and current font are shared state, so they must be set before the
 * text they apply to.
 */
#include "overlay/FontManager.h"

#include <cstdarg>
#include <cstdio>

#include "core/Log.h"
#include "core/Stream.h"
#include "graphics/GfxDriver.h"
#include "overlay/FlatState.h"
#include "overlay/Font.h"

FontManager::FontManager() : fonts(101), handles(101) {}

FontManager* FontManager::instance() {
    static FontManager* manager = new FontManager();
    return manager;
}

bool FontManager::selectFont(const std::string& name) {
    if (name.empty()) {
        currentFont = nullptr;
        return false;
    }
    Font* font = nullptr;
    // A name that failed before is found here too, with a null font, so its file is not read
    // again.
    if (fonts.find(name, font)) {
        currentFont = font;
        return font != nullptr;
    }
    FileInStream* stream = new FileInStream(name + ".xml");
    if (stream->isValid()) {
        font = new Font();
        if (!font->load(stream)) {
            delete font;
            font = nullptr;
        }
    }
    delete stream;
    // Failures are stored as well; the null entry is what stops a second attempt.
    fonts.insert(name, font);
    if (font)
        logLine("Loaded font '%s' successfully", name.c_str());
    else
        logLine("Failed to load font '%s'", name.c_str());
    currentFont = font;
    return font != nullptr;
}

Font** FontManager::getFontHandle(const std::string& name) {
    Font** handle = nullptr;
    if (handles.find(name, handle))
        return handle;
    Font* font = nullptr;
    if (!fonts.find(name, font)) {
        // selectFont changes the current font, even to null on failure, so the caller's choice is
        // saved and put back.
        Font* previous = currentFont;
        selectFont(name);
        font = currentFont;
        currentFont = previous;
    }
    // Allocated on its own so that it never moves while the table grows.
    handle = new Font*(font);
    handles.insert(name, handle);
    return handle;
}

void FontManager::setColor(const std::string& colorName) {
    if (currentFont)
        color = currentFont->getNamedColor(colorName);
}

int FontManager::lineHeight() {
    return currentFont ? currentFont->size : 0;
}

int FontManager::glyphAdvance(char c, int x) {
    ++advancesMeasured;
    if (!currentFont)
        return 0;
    if (c == '\t') {
        // With a space 4 wide and tabWidth 2, stops lie every 8 pixels: a tab at x = 5 advances 3,
        // one at x = 8 a full 8.
        const int w = currentFont->glyphWidth[static_cast<unsigned char>(' ')] * tabWidth;
        // A font without a space (or no tab width) has no tab stops.
        if (w == 0)
            return 0;
        return w - (x % w);
    }
    return currentFont->glyphWidth[static_cast<unsigned char>(c)];
}

int FontManager::textWidth(const std::string& s, int length) {
    if (!currentFont)
        return 0;
    const int available = static_cast<int>(s.size());
    if (length == -1 || length > available)
        length = available;
    if (length < 1)
        return 0;
    int width = 0;
    // The width so far is passed as the pen position, because a tab's advance depends on where it
    // starts.
    for (int i = 0; i < length; ++i)
        width += glyphAdvance(s[i], width);
    return width;
}

void FontManager::drawText(int x, int y, const std::string& s, int first, int last) {
    if (!currentFont)
        return;
    const float origin = static_cast<float>(x);
    float pen = origin;
    if (alignment == ALIGN_CENTER)
        pen -= static_cast<float>(textWidth(s) / 2);
    else if (alignment == ALIGN_RIGHT)
        pen -= static_cast<float>(textWidth(s));

    // Empty text gives end = -1, so last becomes -1 and the loop below never runs.
    const int end = static_cast<int>(s.size()) - 1;
    if (last == -1 || last > end)
        last = end;
    // A range that starts before the text starts at its first character.
    if (first < 0)
        first = 0;
    // The glyphs reach the screen at the next flush, into the back buffer:
    // a quad that lies wholly beside or above or below it covers no pixel.
    // Without a driver nothing is drawn, and every glyph is kept.
    float right = 3.0e38f;
    bool rowShows = true;
    if (globalGfxDriver) {
        right = static_cast<float>(globalGfxDriver->width);
        // The cell height is not checked at load: a negative one turns the
        // quad upside down.
        const float edge = static_cast<float>(y);
        const float other = edge + static_cast<float>(currentFont->cellHeight);
        const float top = edge < other ? edge : other;
        const float bottom = edge < other ? other : edge;
        // With a cell height of 20, text at y = -20 has its bottom at 0 and is skipped; at y = -19
        // one row of pixels still shows.
        rowShows = top < static_cast<float>(globalGfxDriver->height) && bottom > 0.0f;
    }
    if (rowShows) {
        for (int i = first; i <= last && pen < right; ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            const float w = static_cast<float>(currentFont->glyphWidth[c]);
            // A glyph that ends at or left of 0 gets no quad, but the pen still advances past it.
            if (w > 0.0f && pen + w > 0.0f) {
                const float pos[2] = {pen, static_cast<float>(y)};
                currentFont->addGlyph(pos, s[i]);
                ++glyphsBuilt;
            }
            pen += static_cast<float>(glyphAdvance(s[i], static_cast<int>(pen - origin)));
        }
    }
    // This also resets the alignment, so in this mode it must be set again before each aligned
    // text.
    if (flushEachDraw)
        flushAll();
}

void FontManager::drawTextAt(const float pos[2], const std::string& s, int first, int last) {
    // The casts cut towards zero: 10.9 becomes 10.
    drawText(static_cast<int>(pos[0]), static_cast<int>(pos[1]), s, first, last);
}

void FontManager::flushAll() {
    if (globalGfxDriver) {
        setFlatState(globalGfxDriver, FlatState::RESET | FlatState::BLEND | FlatState::NO_FOG |
                                          FlatState::NO_LIGHTING | FlatState::POINT_FILTER);
    }
    // Batches go out in the table's order, not the order the texts were added. Failed fonts are
    // null entries and are skipped.
    for (auto it = fonts.iterate(); it.isValid(); it.next())
        if (Font* font = it.value())
            font->flushBatch();
    alignment = ALIGN_LEFT;
}

void drawTextf(FontManager* fontManager, int x, int y, const char* format, ...) {
    if (!fontManager || !fontManager->currentFont)
        return;
    char buffer[1025];
    // Keeps the buffer a valid empty string should formatting fail without writing.
    buffer[0] = '\0';
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    fontManager->drawText(x, y, buffer);
}
