// The PC keyboard's codes as every screen sees them: GETINPUT and KEY_READ deliver a
// character code with extent 0, or an extended scan code with extent 1. The one definition
// of the codes: the key decoder (platform/keydecode.h) delivers them, the screens test them.
#pragma once

namespace dk::key {

// Character codes (extent 0).
constexpr int Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Space = 32;

// Extended scan codes (extent 1).
constexpr int AltBackspace = 14, ShiftTab = 15, AltEnter = 28, AltTab = 165;
constexpr int AltS = 31, AltD = 32, AltF = 33, AltB = 48, AltComma = 51, AltPeriod = 52;
constexpr int F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66,
              F9 = 67, F10 = 68;
constexpr int F11 = 133, F12 = 134;
constexpr int ShiftF1 = 84, CtrlF1 = 94, AltF1 = 104;  // F1..F10 with Shift, Ctrl, Alt
constexpr int ShiftF11 = 135, ShiftF12 = 136, CtrlF11 = 137, CtrlF12 = 138, AltF11 = 139,
              AltF12 = 140;
constexpr int Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
              PgDn = 81, Ins = 82, Del = 83;
// A typed character that code page 437 lacks (or has only as a control glyph): the
// character itself is plat::typed_character() (screens that read code page 437 text ignore
// the key).
constexpr int TypedUnicode = 0xF0;
constexpr int CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119,
              CtrlPgUp = 132, CtrlUp = 141, CtrlDown = 145, CtrlIns = 146, CtrlDel = 147;

}  // namespace dk::key
