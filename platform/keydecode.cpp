/*
 * Turns what ncurses reads from a terminal into PC key codes and mouse cells. bind_terminal_keys
 * fills a KeyMap with run-time codes; KeyDecoder keeps only a pointer to its map, so the map must
 * outlive it. Items fed to the decoder pass through a state machine that holds an ESC prefix back
 * until the next item or a timeout settles its meaning. Mouse reports take a separate path: both
 * formats are reduced to one button code for apply, and the held buttons carry over from report to
 * report.
 */
#include "platform/keydecode.h"

// Keeps curses.h from defining short names such as move and clear as macros, which can collide
// with C++ names; it has an effect only when set before the include.
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "platform/unicode_text.h"

namespace plat::keys {

namespace {

// ---------------------------------------------------------------- function keys
// ncurses numbers modified function keys as xterm does: F13-F24 are Shift-F1..F12,
// F25-F36 Ctrl, F37-F48 Ctrl-Shift, F49-F60 Alt, F61-F63 Alt-Shift.
std::optional<PcKey> function_key(int n) {
    if (n < 1 || n > 63) return std::nullopt;
    // With n = 40 the group is 39 / 12 = 3 (Ctrl-Shift) and k is 39 % 12 + 1 = 4, so the result is
    // CtrlF1 + 3 = 97.
    const int group = (n - 1) / 12;  // 0 plain, 1 shift, 2 ctrl, 3 ctrl-shift, 4 alt, 5 alt-shift
    const int k = (n - 1) % 12 + 1;  // 1..12
    struct Codes {
        uint8_t f1, f11, f12;
    };
    static constexpr std::array<Codes, 3> kCodes = {{
        {scan::F1, scan::F11, scan::F12},
        {scan::ShiftF1, scan::ShiftF11, scan::ShiftF12},
        {scan::CtrlF1, scan::CtrlF11, scan::CtrlF12},
    }};
    static constexpr Codes kAlt = {scan::AltF1, scan::AltF11, scan::AltF12};
    // Ctrl-Shift shares the Ctrl codes, and -1 sends both Alt groups to kAlt.
    static constexpr std::array<int, 6> kGroupCodes = {0, 1, 2, 2, -1, -1};
    const Codes& c = kGroupCodes[static_cast<size_t>(group)] < 0
                         ? kAlt
                         : kCodes[static_cast<size_t>(kGroupCodes[static_cast<size_t>(group)])];
    // F11 and F12 do not follow F10 in the PC's numbering (68, then 133), so the sum below holds
    // for F1 to F10 only.
    if (k == 11) return ext(c.f11);
    if (k == 12) return ext(c.f12);
    return ext(static_cast<uint8_t>(c.f1 + k - 1));
}

std::optional<PcKey> standard_keycode(int code) {
    if (code >= KEY_F(1) && code <= KEY_F(63)) return function_key(code - KEY_F0);
    // Shifted cursor-pad keys give the same codes as unshifted ones; Shift-Tab has a code of its
    // own.
    switch (code) {
        case KEY_UP: case KEY_SR: return ext(scan::Up);
        case KEY_DOWN: case KEY_SF: return ext(scan::Down);
        case KEY_LEFT: case KEY_SLEFT: return ext(scan::Left);
        case KEY_RIGHT: case KEY_SRIGHT: return ext(scan::Right);
        case KEY_HOME: case KEY_SHOME: case KEY_A1: case KEY_FIND: return ext(scan::Home);
        case KEY_END: case KEY_SEND: case KEY_C1: case KEY_SELECT: return ext(scan::End);
        case KEY_PPAGE: case KEY_SPREVIOUS: case KEY_A3: return ext(scan::PgUp);
        case KEY_NPAGE: case KEY_SNEXT: case KEY_C3: return ext(scan::PgDn);
        case KEY_IC: case KEY_SIC: return ext(scan::Ins);
        case KEY_DC: case KEY_SDC: return ext(scan::Del);
        case KEY_BTAB: return ext(scan::ShiftTab);
        case KEY_ENTER: return plain(13);
        case KEY_BACKSPACE: return plain(8);
        default: return std::nullopt;
    }
}

// ---------------------------------------------------------------- Alt combinations
// PC scan codes of the letter keys, A..Z.
constexpr std::array<uint8_t, 26> kLetterScan = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};

std::optional<uint8_t> alt_char_scan(uint8_t c) {
    // Both cases share one code, so Alt-S and Alt-Shift-S are both 31.
    if (c >= 'a' && c <= 'z') return kLetterScan[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kLetterScan[c - 'A'];
    // The codes follow the keyboard's number row: '1' is 120, '9' is 128, and '0' comes after them
    // as 129.
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + (c - '1'));
    switch (c) {
        case '0': return 129;
        case '-': return 130;
        case '=': return 131;
        case '[': return 26;
        case ']': return 27;
        case ';': return 39;
        case '\'': return 40;
        case '`': return 41;
        case '\\': return 43;
        case ',': return 51;
        case '.': return 52;
        case '/': return 53;
        case 13: return scan::AltEnter;
        case 8: return scan::AltBackspace;
        case 9: return scan::AltTab;
        default: return std::nullopt;
    }
}

std::optional<uint8_t> alt_extended_scan(uint8_t code) {
    // F1 to F10 are contiguous in both sets, so F3 (61) becomes 104 + 61 - 59 = 106.
    if (code >= scan::F1 && code <= scan::F10) return static_cast<uint8_t>(scan::AltF1 + code - scan::F1);
    switch (code) {
        case scan::F11: return scan::AltF11;
        case scan::F12: return scan::AltF12;
        // cursor-pad keys: the Ctrl codes (see with_alt)
        case scan::Home: return scan::CtrlHome;
        case scan::Up: return scan::CtrlUp;
        case scan::PgUp: return scan::CtrlPgUp;
        case scan::Left: return scan::CtrlLeft;
        case scan::Right: return scan::CtrlRight;
        case scan::End: return scan::CtrlEnd;
        case scan::Down: return scan::CtrlDown;
        case scan::PgDn: return scan::CtrlPgDn;
        case scan::Ins: return scan::CtrlIns;
        case scan::Del: return scan::CtrlDel;
        default: return std::nullopt;
    }
}

// ---------------------------------------------------------------- terminal key tables
// The cursor-pad keys with their PC codes: plain (also with Shift), and with Ctrl (also
// with Alt, see with_alt).
struct PadKey {
    const char* cap;     // base of the extended terminfo names: kUP, kUP3, kUP5, ...
    const char* xterm;   // xterm's modified form, %d for the modifier
    uint8_t plain, ctrl;
};

constexpr std::array<PadKey, 10> kPadKeys = {{
    {"kUP", "\033[1;%dA", scan::Up, scan::CtrlUp},
    {"kDN", "\033[1;%dB", scan::Down, scan::CtrlDown},
    {"kRIT", "\033[1;%dC", scan::Right, scan::CtrlRight},
    {"kLFT", "\033[1;%dD", scan::Left, scan::CtrlLeft},
    {"kHOM", "\033[1;%dH", scan::Home, scan::CtrlHome},
    {"kEND", "\033[1;%dF", scan::End, scan::CtrlEnd},
    {"kPRV", "\033[5;%d~", scan::PgUp, scan::CtrlPgUp},
    {"kNXT", "\033[6;%d~", scan::PgDn, scan::CtrlPgDn},
    {"kIC", "\033[2;%d~", scan::Ins, scan::CtrlIns},
    {"kDC", "\033[3;%d~", scan::Del, scan::CtrlDel},
}};

// xterm modifier parameters: 2 Shift, 3 Alt, 4 Alt-Shift, 5 Ctrl, 6 Ctrl-Shift.
constexpr std::array<int, 5> kModifiers = {2, 3, 4, 5, 6};

// Modifiers 3 to 6 all give the Ctrl code; Shift alone leaves the key plain.
uint8_t pad_code(const PadKey& k, int modifier) { return modifier == 2 ? k.plain : k.ctrl; }

// xterm's function-key forms: F1-F4 "\E[1;mP".."S", F5-F12 "\E[n;m~".
constexpr std::array<const char*, 12> kFunctionXterm = {
    "\033[1;%dP", "\033[1;%dQ", "\033[1;%dR", "\033[1;%dS", "\033[15;%d~", "\033[17;%d~",
    "\033[18;%d~", "\033[19;%d~", "\033[20;%d~", "\033[21;%d~", "\033[23;%d~", "\033[24;%d~",
};

PcKey function_with_modifier(int k, int modifier) {
    // Alt and Alt-Shift (3 and 4) both use group 4. For k up to 12 the largest number formed is 4
    // * 12 + 12 = 60, within function_key's range, so the optional can be dereferenced untested.
    const int group = modifier == 2 ? 1 : (modifier == 5 || modifier == 6) ? 2 : 4;
    return *function_key(group * 12 + k);
}

struct PlainSequence {
    const char* seq;
    PcKey key;
};

// Unmodified keys in the forms terminals send in either cursor-key mode.
constexpr PlainSequence kPlainSequences[] = {
    {"\033[A", ext(scan::Up)},     {"\033OA", ext(scan::Up)},
    {"\033[B", ext(scan::Down)},   {"\033OB", ext(scan::Down)},
    {"\033[C", ext(scan::Right)},  {"\033OC", ext(scan::Right)},
    {"\033[D", ext(scan::Left)},   {"\033OD", ext(scan::Left)},
    {"\033[H", ext(scan::Home)},   {"\033OH", ext(scan::Home)},
    {"\033[1~", ext(scan::Home)},  {"\033[7~", ext(scan::Home)},
    {"\033[F", ext(scan::End)},    {"\033OF", ext(scan::End)},
    {"\033[4~", ext(scan::End)},   {"\033[8~", ext(scan::End)},
    {"\033[2~", ext(scan::Ins)},   {"\033[3~", ext(scan::Del)},
    {"\033[5~", ext(scan::PgUp)},  {"\033[6~", ext(scan::PgDn)},
    {"\033[Z", ext(scan::ShiftTab)}, {"\033OM", plain(13)},
    {"\033OP", ext(59)},  {"\033OQ", ext(60)},  {"\033OR", ext(61)},  {"\033OS", ext(62)},
    {"\033[11~", ext(59)}, {"\033[12~", ext(60)}, {"\033[13~", ext(61)}, {"\033[14~", ext(62)},
    {"\033[15~", ext(63)}, {"\033[17~", ext(64)}, {"\033[18~", ext(65)}, {"\033[19~", ext(66)},
    {"\033[20~", ext(67)}, {"\033[21~", ext(68)}, {"\033[23~", ext(scan::F11)},
    {"\033[24~", ext(scan::F12)}, {"\033[1;2Z", ext(scan::ShiftTab)},
};

// The numeric keypad in application mode sends "ESC O" and a letter: p..y are the digits
// 0..9, then the operators and the decimal point.
std::optional<uint8_t> keypad_char(int final) {
    if (final >= 'p' && final <= 'y') return static_cast<uint8_t>('0' + (final - 'p'));
    switch (final) {
        case 'k': return '+';
        case 'm': return '-';
        case 'j': return '*';
        case 'o': return '/';
        case 'n': return '.';
        case 'l': return ',';
        case 'X': return '=';
        default: return std::nullopt;
    }
}

// Each letter here must have a case in keypad_char, because bind_terminal_keys dereferences its
// result without a test.
constexpr const char* kKeypadFinals = "pqrstuvwxykmjonlX";

// The format must hold exactly one %d and give fewer than 32 characters. Modifier 5 in the kUP
// entry gives "ESC [ 1 ; 5 A", which is Ctrl-Up.
std::string with_modifier(const char* format, int modifier) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, modifier);
    return buf;
}

// Builds the KeyMap and hands out private codes. A private code is used up only when define
// succeeds, so no two sequences receive the same one. Apart from the overwrite in always, the
// first key entered for a code stays.
class Binder {
public:
    Binder(KeyDefinitions& defs, int first_private) : defs_(defs), next_(first_private) {}

    // A key the terminal description names: whatever code ncurses gives its string.
    void named(const std::string& cap, PcKey key) {
        const char* s = defs_.capability(cap.c_str());
        // An absent or empty capability has no sequence to look up, so the key is left to the
        // fallbacks.
        if (s == nullptr || *s == '\0') return;
        const int code = defs_.code_of(s);
        if (code > 0) map_.try_emplace(code, key);
    }

    // A sequence the description may lack: bound to a private code when nobody has it.
    // A code ncurses gave it from an extended name we do not know (the Linux console's
    // kcbt2, xterm's kpADD) is taken over as well.
    void fallback(const std::string& seq, PcKey key) {
        const int code = defs_.code_of(seq.c_str());
        if (code > 0) {
            // Codes that standard_keycode understands stay out of the map: decode_keycode looks
            // there first, so an entry would override the standard meaning.
            if (!standard_keycode(code)) map_.try_emplace(code, key);
            return;
        }
        if (code != 0) return;  // conflicts with a longer sequence
        if (defs_.define(seq.c_str(), next_)) map_.try_emplace(next_++, key);
    }

    // A sequence that means this key whatever code ncurses gives it (the keypad digits,
    // which the terminal description names as corner keys: ka1 is "ESC O w", KP 7).
    void always(const std::string& seq, PcKey key) {
        const int code = defs_.code_of(seq.c_str());
        // Overwrites on purpose. If ncurses returns KEY_A1 for "ESC O w", the map entry makes it
        // the digit 7, where standard_keycode would give Home.
        if (code > 0) map_.insert_or_assign(code, key);
        else if (code == 0 && defs_.define(seq.c_str(), next_)) map_.try_emplace(next_++, key);
    }

    // Moves the map out, so this comes last, after all bindings.
    KeyMap take() { return std::move(map_); }

private:
    KeyDefinitions& defs_;
    int next_;
    KeyMap map_;
};

}  // namespace

std::optional<PcKey> decode_char(char32_t ch) {
    switch (ch) {
        case 0: return std::nullopt;
        case 10: case 13: return plain(13);
        case 8: case 127: return plain(8);
        default: break;
    }
    // The remaining control characters keep their own values: Ctrl-A is 1, Tab 9, Esc 27.
    if (ch < 32) return plain(static_cast<uint8_t>(ch));
    const auto byte = unicode_to_cp437(ch);
    // A byte below 0x20, or 0x7F, would be read as a control key (13 as Enter), so a character
    // that has only such a byte goes on to the TypedUnicode form.
    if (byte && *byte >= 0x20 && *byte != 0x7F) return plain(*byte);
    if (ch < 0xA0 || ch > 0x10FFFF || char_width(ch) == 0) return std::nullopt;  // controls, marks
    return PcKey{true, static_cast<uint8_t>(scan::TypedUnicode), ch};
}

std::optional<PcKey> decode_keycode(int code, const KeyMap& bound) {
    if (const auto it = bound.find(code); it != bound.end()) return it->second;
    return standard_keycode(code);
}

PcKey with_alt(PcKey key) {
    // A key without an Alt form, such as TypedUnicode or one that is already a Ctrl code, comes
    // back whole, including its typed character.
    const auto scan = key.extended ? alt_extended_scan(key.code) : alt_char_scan(key.code);
    return scan ? ext(*scan) : key;
}

void KeyDecoder::decode(Input in, std::vector<PcKey>& out) {
    const auto key = in.kind == Input::Kind::Char ? decode_char(static_cast<char32_t>(in.value))
                                                  : decode_keycode(in.value, *bound_);
    // Input that stands for no key, such as a NUL or an unknown key code, adds nothing.
    if (key) out.push_back(*key);
}

// Returns no key while a prefix is undecided, and two when an item both settles a held prefix and
// is a key itself. ESC yields nothing at first; a following 's' then yields Alt-S.
std::vector<PcKey> KeyDecoder::feed(Input in) {
    std::vector<PcKey> out;
    const bool is_char = in.kind == Input::Kind::Char;
    switch (state_) {
        case State::Idle:
            if (is_char && in.value == 27) state_ = State::Escape;
            else decode(in, out);
            break;
        case State::Escape:
            if (is_char && in.value == 27) {  // Esc, Esc: the first one is a key
                // The state stays Escape because the second ESC may itself be a prefix: ESC, ESC,
                // 's' gives Esc and then Alt-S.
                out.push_back(plain(27));
            } else if (is_char && in.value == '[') {
                // "ESC [" may begin a sequence or be Alt-[ as typed, so nothing is emitted until
                // the next item or the timeout decides. The count restarts here, since an earlier
                // sequence may have left it above zero.
                state_ = State::Csi;
                csi_length_ = 0;
            } else if (is_char && in.value == 'O') {
                state_ = State::Ss3;
            } else {
                state_ = State::Idle;
                // The item is decoded aside so that Alt can be applied to it. If it stands for no
                // key, the ESC before it counts as the Esc key.
                std::vector<PcKey> k;
                decode(in, k);
                out.push_back(k.empty() ? plain(27) : with_alt(k.front()));
            }
            break;
        case State::Csi:
            // For "ESC [ 1 ; 7 A" the three characters 1, ; and 7 are counted here, and A (0x41)
            // then ends the sequence without producing a key.
            if (is_char && in.value >= 0x20 && in.value <= 0x3F) {
                ++csi_length_;  // parameters and intermediates of an unknown sequence
            } else if (is_char && in.value >= 0x40 && in.value <= 0x7E) {
                state_ = State::Idle;  // its final byte: drop the sequence
            } else {
                state_ = State::Idle;
                // A control character, a non-ASCII character or a key code cannot continue the
                // sequence. With nothing counted, the prefix was Alt-[; otherwise the cut sequence
                // is discarded. The item itself is then handled afresh, and an ESC starts a new
                // prefix.
                if (csi_length_ == 0) out.push_back(with_alt(plain('[')));
                if (is_char && in.value == 27) state_ = State::Escape;
                else decode(in, out);
            }
            break;
        case State::Ss3:
            if (is_char && in.value >= 0x40 && in.value <= 0x7E) {
                state_ = State::Idle;  // a keypad key, or an unknown "ESC O x" key (dropped)
                // "ESC O w" gives the digit 7, as 'w' is seven places after 'p'.
                if (const auto c = keypad_char(in.value)) out.push_back(plain(*c));
            } else {
                state_ = State::Idle;
                // The item cannot finish an "ESC O" key, so the prefix was Alt-O (24); the item is
                // then treated as if it had arrived in Idle.
                out.push_back(with_alt(plain('O')));
                if (is_char && in.value == 27) state_ = State::Escape;
                else decode(in, out);
            }
            break;
    }
    return out;
}

// Settles whatever prefix feed is holding and returns to Idle. With nothing held it returns an
// empty list, so an extra call does no harm.
std::vector<PcKey> KeyDecoder::escape_timeout() {
    std::vector<PcKey> out;
    switch (state_) {
        case State::Idle: break;
        case State::Escape: out.push_back(plain(27)); break;
        case State::Csi:
            if (csi_length_ == 0) out.push_back(with_alt(plain('[')));  // Alt-[ typed
            break;                                                       // else a cut sequence
        case State::Ss3: out.push_back(with_alt(plain('O'))); break;
    }
    state_ = State::Idle;
    return out;
}

KeyMap bind_terminal_keys(KeyDefinitions& defs, int first_private_code) {
    // The order matters. Names from the terminal description go in first and win over the
    // fallbacks, which fill gaps only; the keypad comes last because its bindings overwrite. Codes
    // from first_private_code upward must not be in use, or one code would stand for two keys.
    Binder b(defs, first_private_code);
    for (const PadKey& k : kPadKeys) {
        b.named(k.cap, ext(k.plain));  // the unsuffixed name is the Shift form
        for (int m : kModifiers) b.named(k.cap + std::to_string(m), ext(pad_code(k, m)));
    }
    for (const PadKey& k : kPadKeys)
        for (int m : kModifiers) b.fallback(with_modifier(k.xterm, m), ext(pad_code(k, m)));
    for (int f = 1; f <= 12; ++f)
        for (int m : kModifiers)
            b.fallback(with_modifier(kFunctionXterm[static_cast<size_t>(f - 1)], m),
                       function_with_modifier(f, m));
    for (const auto& s : kPlainSequences) b.fallback(s.seq, s.key);
    for (const char* f = kKeypadFinals; *f != '\0'; ++f)
        b.always(std::string("\033O") + *f, plain(*keypad_char(*f)));
    return b.take();
}

// ---------------------------------------------------------------- mouse reports

std::optional<MouseReport> MouseDecoder::sgr(std::string_view body) {
    // Accepts exactly three numbers and a final letter. "0;10;5M" is a left press at x 10, y 5,
    // which becomes row 4, column 9 when the area is large enough.
    if (body.empty()) return std::nullopt;
    const char final = body.back();
    if (final != 'M' && final != 'm') return std::nullopt;
    body.remove_suffix(1);
    std::array<int, 3> v{};
    const char* p = body.data();
    const char* end = body.data() + body.size();
    for (size_t i = 0; i < v.size(); ++i) {
        // from_chars stops at the first non-digit and needs no terminating NUL, which a
        // string_view does not promise. An empty field or a number too large for int rejects the
        // report.
        const auto [next, ec] = std::from_chars(p, end, v[i]);
        if (ec != std::errc() || next == p) return std::nullopt;
        p = next;
        if (i + 1 < v.size()) {
            if (p == end || *p != ';') return std::nullopt;
            ++p;
        }
    }
    // Text left after the third number makes the whole report invalid.
    if (p != end) return std::nullopt;
    return apply(v[0], v[1], v[2], final == 'm');
}

std::optional<MouseReport> MouseDecoder::legacy(int cb, int cx, int cy) {
    // Legacy bytes carry an offset of 32 and coordinates start at 1, so the top left cell arrives
    // as 33, 33.
    if (cb < 32 || cx < 33 || cy < 33) return std::nullopt;
    const int code = cb - 32;
    if ((code & 3) == 3 && (code & 32) == 0) {  // a release, which does not say which button
        // With the button unknown, both are let go, and the report goes on as motion with no
        // button (3 | 32).
        held_ = 0;
        return apply(3 | 32, cx - 32, cy - 32, false);
    }
    return apply(code, cx - 32, cy - 32, false);
}

std::optional<MouseReport> MouseDecoder::apply(int code, int x, int y, bool release) {
    if (x < 1 || y < 1 || code < 0) return std::nullopt;
    const int row = y - 1, col = x - 1;
    // Only the upper edge needs clamping, as x and y are at least 1 here. With 80 columns, x = 95
    // becomes column 79.
    const int clamped_row = std::min(row, rows_ - 1), clamped_col = std::min(col, cols_ - 1);
    if (code & 128) return std::nullopt;  // extra buttons
    if (code & 64) {                      // the wheel: 0 up, 1 down, 2 and 3 sideways
        if (release || (code & 2) != 0) return std::nullopt;
        // A wheel step leaves held_ as it was and reports the buttons still down.
        return MouseReport{clamped_row, clamped_col, held_, (code & 1) != 0 ? 1 : -1};
    }
    const bool inside = row < rows_ && col < cols_;
    const int which = code & 3;
    const int bit = which == 0 ? 1 : which == 2 ? 2 : 0;  // the middle button is not used
    if (code & 32) {  // motion: the code names the button held, 3 none
        // Motion with no button clears both bits, which also corrects a release that did not
        // arrive. Motion with a button sets its bit once the pointer is inside, so a drag that
        // began outside counts from there.
        if (which == 3) held_ = 0;
        else if (inside) held_ |= bit;
    } else if (release) {
        // A release counts outside the area too; otherwise a button dragged off the edge would
        // stay held.
        held_ &= ~bit;
    } else if (bit != 0) {
        if (!inside) return std::nullopt;
        held_ |= bit;
    }
    return MouseReport{clamped_row, clamped_col, held_};
}

bool reports_sgr_mouse(std::string_view term_name, std::string_view kmous, std::string_view xm) {
    if (kmous == "\033[<") return true;
    if (xm.find("1006") != std::string_view::npos) return true;
    static constexpr std::string_view kFamilies[] = {
        "xterm", "tmux", "screen", "rxvt", "alacritty", "kitty", "foot", "wezterm",
        "vte", "gnome", "konsole", "putty", "mintty", "iterm", "iterm2", "contour", "st",
    };
    // Cuts the name at the first '-' or '.', so "xterm-256color" gives "xterm" and "screen.xterm"
    // gives "screen". The whole base must match, so a short entry such as "st" does not match
    // longer names.
    const std::string_view base = term_name.substr(0, term_name.find_first_of("-."));
    for (const std::string_view f : kFamilies)
        if (base == f) return true;
    return false;
}

}  // namespace plat::keys
