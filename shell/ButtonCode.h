// Input codes as the binding tables see them: DirectInput key scan codes,
// then the mouse buttons and the two wheel directions.
#pragma once

#include "core/Types.h"

typedef u16 ButtonCode;

// 0 to 237 are DIK scan codes; only these repeat and translate to characters.
constexpr ButtonCode KEY_CODE_COUNT = 238;
constexpr ButtonCode MOUSE_BUTTON_LEFT = 241;
constexpr ButtonCode MOUSE_BUTTON_RIGHT = 242;
constexpr ButtonCode MOUSE_BUTTON_MIDDLE = 243;
constexpr ButtonCode MOUSE_BUTTON_4 = 244;
constexpr ButtonCode MOUSE_WHEEL_UP = 245;
constexpr ButtonCode MOUSE_WHEEL_DOWN = 246;
// Codes from here up are invalid; 238 to 240 are valid but never produced.
constexpr ButtonCode BUTTON_COUNT = 247;
