// Terminal input to PC keyboard codes and mouse cells. Pure functions and small state
// machines over what ncurses delivers, so that they can be tested without a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/pckeys.h"

namespace plat::keys {

// A key as the PC keyboard delivers it: a character code, or an extended scan code
// (which the program reads as a 0 byte followed by the code).
struct PcKey {
    bool extended = false;
    uint8_t code = 0;
    char32_t typed = 0;  // for scan::TypedUnicode, the character
    friend bool operator==(const PcKey&, const PcKey&) = default;
};

constexpr PcKey plain(uint8_t code) { return {false, code}; }
constexpr PcKey ext(uint8_t scan) { return {true, scan}; }

// Extended scan codes of the PC keyboard (defined once, in platform/pckeys.h).
namespace scan = ::dk::key;

// ncurses key codes bound at run time (the terminal's extended key names and sequences
// bound with define_key) and the PC keys they stand for.
using KeyMap = std::unordered_map<int, PcKey>;

// An ordinary character as typed (already decoded from UTF-8). Enter (CR or LF) is 13,
// Backspace (BS or DEL) 8; printable characters become their code page 437 byte, and
// characters the code page lacks the extended key scan::TypedUnicode with the character.
std::optional<PcKey> decode_char(char32_t ch);

// An ncurses key code: first the run-time bindings, then the standard keypad codes.
std::optional<PcKey> decode_keycode(int code, const KeyMap& bound);

// The key with Alt held, as the PC reports it (Alt-S 31, Alt-F1 104, Alt-Enter 28, ...).
// Keys the PC has no Alt form for come back unchanged. Alt with a cursor-pad key gives the
// Ctrl code instead (Alt-Ins is Ctrl-Ins 146, Alt-Up Ctrl-Up 141): the program has no use for
// Alt with those keys, and it is the alternative for terminals that send no Ctrl-Ins,
// Ctrl-Del or Ctrl-arrows, since every terminal can send Alt (as an ESC prefix).
PcKey with_alt(PcKey key);

// One item read from ncurses: a character, or a key code.
struct Input {
    enum class Kind { Char, KeyCode } kind = Kind::Char;
    int value = 0;
};

// Turns the stream of items into PC keys. Alt arrives from the terminal as an ESC prefix:
// an ESC followed by another item within the ESC delay is that item with Alt; an ESC with
// nothing after it in time (the caller reports that with escape_timeout()) is the Esc key.
// Escape sequences ncurses did not recognise (keys the terminal description does not know,
// such as Ctrl-Alt-Up "ESC [ 1 ; 7 A") arrive as their separate characters; they are
// dropped whole instead of turning into Alt-[ and stray characters.
class KeyDecoder {
public:
    explicit KeyDecoder(const KeyMap& bound) : bound_(&bound) {}
    std::vector<PcKey> feed(Input in);
    std::vector<PcKey> escape_timeout();
    [[nodiscard]] bool escape_pending() const { return state_ != State::Idle; }
    // Inside an escape sequence ("ESC [", "ESC O"): the rest may still be on its way. A
    // lone ESC is not: ncurses has already waited its ESC delay for what follows it.
    [[nodiscard]] bool sequence_pending() const {
        return state_ == State::Csi || state_ == State::Ss3;
    }

private:
    enum class State { Idle, Escape, Csi, Ss3 };
    void decode(Input in, std::vector<PcKey>& out);
    const KeyMap* bound_;
    State state_ = State::Idle;
    int csi_length_ = 0;  // parameter and intermediate bytes seen after "ESC ["
};

// Access to the terminal's key definitions (terminfo and ncurses' key table); the
// back-end passes ncurses itself, tests a fake.
class KeyDefinitions {
public:
    virtual ~KeyDefinitions() = default;
    // The string of a terminfo capability (e.g. "kUP5"), or nullptr when absent.
    virtual const char* capability(const char* name) = 0;
    // The key code ncurses returns for a sequence; 0 when unbound, -1 when it conflicts.
    virtual int code_of(const char* sequence) = 0;
    // Makes ncurses return code for the sequence.
    virtual bool define(const char* sequence, int code) = 0;
};

// Collects the codes of the modified keys the terminal describes (kUP5, kDC5, ...) and
// binds the usual xterm sequences the terminal description lacks to private codes from
// first_private_code upward.
KeyMap bind_terminal_keys(KeyDefinitions& defs, int first_private_code);

// ---------------------------------------------------------------- mouse reports
struct MouseReport {
    int row = 0;
    int col = 0;
    int buttons = 0;  // bit 0 left, bit 1 right
    int wheel = 0;    // -1 a wheel step up, 1 down (the report is then only that)
    friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

// Follows the buttons across xterm mouse reports. A press outside the rows x cols area is
// ignored (it must not act on the nearest cell); motion and releases are clamped into it.
// Wheel steps come back as wheel reports; the horizontal wheel and extra buttons are ignored.
class MouseDecoder {
public:
    MouseDecoder(int rows, int cols) : rows_(rows), cols_(cols) {}
    // The text of an SGR report after "ESC [ <": "button;x;y" and then 'M' or 'm'.
    std::optional<MouseReport> sgr(std::string_view body);
    // The three bytes of a legacy report after "ESC [ M".
    std::optional<MouseReport> legacy(int cb, int cx, int cy);
    [[nodiscard]] int buttons() const { return held_; }

private:
    std::optional<MouseReport> apply(int code, int x, int y, bool release);
    int rows_, cols_;
    int held_ = 0;
};

// Whether the terminal sends SGR mouse reports (mode 1006) when asked: the terminal
// description says so (its kmous is the SGR prefix, or its XM string sets mode 1006), or
// its type is one of the xterm-compatible families that do (xterm, tmux, screen, rxvt and
// the like). The Linux console and plain vt100-class terminals do not.
bool reports_sgr_mouse(std::string_view term_name, std::string_view kmous, std::string_view xm);

}  // namespace plat::keys
