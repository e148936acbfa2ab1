// The one owner of the terminal while the terminal back-end runs: ncurses set-up and
// tear-down, the signal handlers that give the terminal back on any exit, and the flags
// those handlers leave for the back-end to act on.
#pragma once

#include <functional>
#include <string>

namespace plat::term {

// Private ncurses key codes for the mouse report prefixes and our own key bindings.
constexpr int kCodeMouseSgr = 0x3000;     // "ESC [ <"
constexpr int kCodeMouseLegacy = 0x3001;  // "ESC [ M"
constexpr int kFirstPrivateKeyCode = 0x3010;

class Session {
public:
    // Takes over the terminal; throws std::runtime_error if there is none to take.
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Gives the terminal back; later calls do nothing.
    void end();
    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] bool mouse_enabled() const { return mouse_; }
    [[nodiscard]] int escape_delay_ms() const { return escape_delay_ms_; }

    // Takes the Ctrl-C flag (true once per Ctrl-C).
    static bool take_interrupt();
    // Records a Ctrl-C that arrived as an ordinary character.
    static void note_interrupt();
    // Tells long work of a Ctrl-C without taking it; a further Ctrl-C is then needed to
    // end the process at once.
    static bool interrupt_requested();
    // True once after the process continued from a stop (Ctrl-Z): the screen and the
    // mouse mode must be set up again with resume().
    static bool take_resumed();
    void resume();

    // Rebuilds the restore sequence the signal handlers write (after a resize).
    void refresh_restore_sequence();

    // Run by terminal_shutdown() before the terminal is given back: the back-end shows the
    // screen's last state, which stays visible on terminals without an alternate screen
    // (Quit's cleared screen). Not run by signals or when the back-end is destroyed.
    std::function<void()> before_shutdown;
    // Written to standard error once the terminal has been given back ("" for nothing).
    std::string exit_notice;

private:
    void enable_mouse_reports(bool on) const;

    bool active_ = false;
    bool mouse_ = false;
    int escape_delay_ms_ = 25;
    void* screen_ = nullptr;  // ncurses SCREEN*
};

}  // namespace plat::term
