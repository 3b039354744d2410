/*
 * Supplies the default behaviour of widgets and the two tree searches that focus handling relies
 * on. Searches down go through a compound's children, searches up through the parent links that
 * add sets.
 */
#include "overlay/Widget.h"

namespace VQ {

Widget::~Widget() = default;

bool Widget::handleEvent(const WidgetEvent&) {
    return false;
}

bool Widget::hitTest(const float pos[2]) {
    // A widget at x = 10 with width 20 takes 10 up to but not including 30, so neighbours that
    // share an edge do not both claim it.
    return pos[0] >= x && pos[0] < x + width && pos[1] >= y && pos[1] < y + height;
}

void Widget::render() {}

void CompoundWidget::add(Widget* child) {
    child->parent = this;
    children.add(child);
}

void CompoundWidget::render() {
    for (Widget* child : children)
        child->render();
}

Widget* findOtherFocusedWidget(Widget* root, Widget* focused) {
    if (root->hasFocus && root != focused)
        return root;
    if (CompoundWidget* compound = dynamic_cast<CompoundWidget*>(root))
        for (Widget* child : compound->children)
            if (Widget* found = findOtherFocusedWidget(child, focused))
                return found;
    return nullptr;
}

Widget* focusableAncestor(Widget* widget) {
    for (Widget* w = widget; w; w = w->parent)
        if (w->canFocus)
            return w;
    return nullptr;
}

} // namespace VQ
