#include "frontend/TextBox.h"

#include <climits>
#include <string>
#include <utility>

#include "core/Log.h"
#include "overlay/FontManager.h"

TextBox::TextBox(const float size[2], const std::string& fontName)
    : font(fontName), width(size[0]), height(size[1]) {
    selectFontWhite();
    const int lineHeight = FontManager::instance()->lineHeight();
    // A font that failed to load has no height: such a box shows no line
    // rather than dividing by zero.
    if (lineHeight > 0) {
        const float lines = height / static_cast<float>(lineHeight);
        if (lines >= 2147483520.0f)
            visibleLines = INT_MAX;
        else if (lines > 0.0f)
            visibleLines = static_cast<i32>(lines);
    }
}

void TextBox::selectFontWhite() {
    FontManager* fm = FontManager::instance();
    fm->selectFont(font);
    fm->setColor("white");
    fm->alignment = ALIGN_LEFT;
}

void TextBox::appendLine(const std::string& line, const Color& colour) {
    lines.add(line);
    colors.add(colour);
    bytes += static_cast<i64>(line.size());
}

void TextBox::dropFrom(i32 from) {
    for (i32 i = from; i < lines.count; ++i) {
        bytes -= static_cast<i64>(lines[i].size());
        lines[i] = std::string();
    }
    lines.count = from;
    colors.count = from;
}

namespace {

// The width of a line that measured `width` once `text` follows it: what
// FontManager::textWidth gives for the two together, measured from where the
// line ends, so that a line is measured once however many words it takes.
// Advances are never negative, so measuring stops once the line is wider
// than `limit`: a word longer than the box costs the box's width, not its
// length, and what is given back then only has to be wider than the limit.
int widthAfter(FontManager* fm, int width, const std::string& text, float limit) {
    for (char c : text) {
        if (static_cast<float>(width) > limit)
            break;
        width += fm->glyphAdvance(c, width);
    }
    return width;
}

} // namespace

void TextBox::addText(const std::string& text, Color colour) {
    selectFontWhite();
    FontManager* fm = FontManager::instance();
    const i32 limitBefore = pageLimit;
    pageLimit = lines.count;
    const i32 before = lines.count;

    std::string line;
    int lineWidth = 0;
    size_t start = 0;
    while (true) {
        size_t end = text.find_first_of(" \n", start);
        const std::string word =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const int candidate = widthAfter(fm, lineWidth + fm->glyphAdvance(' ', lineWidth), word, width);
        if (static_cast<float>(candidate) <= width) {
            line += ' ';
            line += word;
            lineWidth = candidate;
        } else {
            appendLine(line, colour);
            line = word;
            lineWidth = widthAfter(fm, 0, word, width);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (!line.empty())
        appendLine(line, colour);
    if (!keepWithin(before)) {
        pageLimit = limitBefore; // left out: the window stays as it was
        return;
    }
    scrollDown();
}

bool TextBox::keepWithin(i32 before) {
    const i32 keep = firstLine < keepFrom ? firstLine : keepFrom;
    // What waits to be read is part of what the box holds: it can pass the
    // bound only when the whole does.
    i64 unread = 0;
    if (bytes > MAX_BYTES)
        for (i32 i = keep < 0 ? 0 : keep; i < lines.count; ++i)
            unread += static_cast<i64>(lines[i].size());
    if (lines.count - keep > MAX_LINES || unread > MAX_BYTES) {
        // More than the box keeps would wait to be read: the text is left
        // out rather than anything not yet read. A run of such texts warns
        // once; runs broken by texts that fit (a trap firing again and
        // again between other messages) warn again only when the count
        // left out has doubled, so that the log says how much is lost in
        // a few lines whatever the rate.
        ++textsLeftOut;
        if (!refusing && textsLeftOut >= 2 * textsLeftOutWarned) {
            textsLeftOutWarned = textsLeftOut;
            i64 added = 0;
            for (i32 i = before; i < lines.count; ++i)
                added += static_cast<i64>(lines[i].size());
            const std::string inAll =
                textsLeftOut > 1 ? ", " + std::to_string(textsLeftOut) + " texts in all" : std::string();
            if (lines.count - keep > MAX_LINES)
                logLine("WARNING: TextBox - %i lines wait to be read; a text of %i lines is left out%s",
                        before - keep, lines.count - before, inAll.c_str());
            else
                logLine("WARNING: TextBox - %lld characters wait to be read; a text of %lld characters is "
                        "left out%s",
                        static_cast<long long>(unread - added), static_cast<long long>(added), inAll.c_str());
        }
        refusing = true;
        dropFrom(before);
        return false;
    }
    refusing = false;
    if (lines.count <= MAX_LINES + TRIM_LINES && bytes <= MAX_BYTES)
        return true;
    // The oldest lines that have been read go, a run at a time past the
    // line bound, as many as the characters need past the byte bound.
    i32 drop = lines.count > MAX_LINES + TRIM_LINES ? lines.count - MAX_LINES : 0;
    i64 over = bytes - MAX_BYTES;
    for (i32 i = 0; i < drop; ++i)
        over -= static_cast<i64>(lines[i].size());
    while (over > 0 && drop < keep)
        over -= static_cast<i64>(lines[drop++].size());
    if (drop > keep)
        drop = keep;
    for (i32 i = 0; i < drop; ++i)
        bytes -= static_cast<i64>(lines[i].size());
    for (i32 i = drop; i < lines.count; ++i) {
        lines[i - drop] = std::move(lines[i]);
        colors[i - drop] = colors[i];
    }
    for (i32 i = lines.count - drop; i < lines.count; ++i)
        lines[i] = std::string();
    lines.count -= drop;
    colors.count -= drop;
    firstLine -= drop;
    pageLimit = pageLimit > drop ? pageLimit - drop : 0;
    if (keepFrom != NO_HOLD)
        keepFrom -= drop;
    linesDropped += drop;
    return true;
}

bool TextBox::hasMore() const {
    return lines.count - firstLine > visibleLines;
}

void TextBox::scrollDown() {
    while (lines.count - firstLine > visibleLines && firstLine < pageLimit)
        ++firstLine;
}

void TextBox::nextPage() {
    pageLimit += visibleLines;
    scrollDown();
}

void TextBox::clear() {
    lines.clear();
    colors.clear();
    bytes = 0;
    firstLine = 0;
}

void TextBox::render(const float pos[2]) {
    selectFontWhite();
    FontManager* fm = FontManager::instance();
    const int h = fm->lineHeight();
    const int x = static_cast<int>(pos[0]);
    int y = static_cast<int>(pos[1]);
    int end = lines.count;
    if (firstLine + static_cast<long long>(visibleLines) < end)
        end = firstLine + visibleLines;
    for (int i = firstLine; i < end; ++i) {
        fm->color = colors[i].toPacked();
        fm->drawText(x, y, lines[i]);
        y += h;
    }
    if (end < lines.count) {
        fm->color = Color(255.0f, 255.0f, 255.0f, 255.0f).toPacked();
        fm->drawText(x, y, "[MORE]");
    }
}
