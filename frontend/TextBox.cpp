#include "frontend/TextBox.h"

#include <climits>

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
}

void TextBox::addText(const std::string& text, Color colour) {
    selectFontWhite();
    FontManager* fm = FontManager::instance();
    pageLimit = lines.count;

    std::string line;
    size_t start = 0;
    while (true) {
        size_t end = text.find_first_of(" \n", start);
        const std::string word =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = line + " " + word;
        if (static_cast<float>(fm->textWidth(candidate)) <= width) {
            line = candidate;
        } else {
            appendLine(line, colour);
            line = word;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (!line.empty())
        appendLine(line, colour);
    scrollDown();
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
