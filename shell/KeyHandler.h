// A bound handler or a listener: a plain function that returns nothing and
// consumes nothing.
#pragma once

struct InputEvent;

typedef void (*KeyHandler)(InputEvent* event);
