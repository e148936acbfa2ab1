#include "platform/terminal_session.h"

#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/keydecode.h"
#include "platform/terminal.h"

namespace plat::term {

namespace {

// ---------------------------------------------------------------- state shared with handlers
// Everything a signal handler touches is set up in advance: the bytes that restore the
// terminal and the saved tty modes. Handlers only write(2), tcsetattr(3), sigaction(2) and
// raise(3).
volatile std::sig_atomic_t g_armed = 0;      // the terminal is ours and must be restored
// Ctrl-C: 0 none, 1 not yet seen by the program, 2 seen by long work that is stopping
// (the program ends at its next poll for input).
volatile std::sig_atomic_t g_interrupt = 0;
volatile std::sig_atomic_t g_resumed = 0;    // continued after a stop
std::array<char, 1024> g_restore{};
size_t g_restore_len = 0;
struct termios g_shell_mode {};
struct termios g_prog_mode {};
bool g_have_modes = false;

constexpr int kInputFd = STDIN_FILENO;
constexpr int kOutputFd = STDOUT_FILENO;

// Any-motion tracking (1003): the driver follows the pointer with and without a button.
constexpr std::string_view kMouseOn = "\033[?1003h\033[?1006h";
constexpr std::string_view kMouseOff = "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";

Session* g_session = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

void write_all(int fd, const char* data, size_t len) {
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
}

// Async-signal-safe: gives the terminal back once.
void restore_now() {
    if (!g_armed) return;
    g_armed = 0;
    write_all(kOutputFd, g_restore.data(), g_restore_len);
    if (g_have_modes) ::tcsetattr(kInputFd, TCSANOW, &g_shell_mode);
}

// Async-signal-safe: gives the signal its default action and unblocks it; returns the set
// holding just that signal.
sigset_t default_and_unblock(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    return set;
}

// Async-signal-safe: ends the process with the signal's default action.
[[noreturn]] void reraise(int sig) {
    default_and_unblock(sig);
    ::raise(sig);
    ::_exit(128 + sig);
}

void on_interrupt(int sig) {
    if (g_interrupt == 1) {  // a second Ctrl-C before the program saw the first: end now
        restore_now();
        reraise(sig);
    }
    g_interrupt = 1;  // also after 2: the work is stopping; yet another Ctrl-C ends it now
}

void on_terminate_signal(int sig) {
    restore_now();
    reraise(sig);
}

struct sigaction g_stop_action {};

void on_stop(int sig) {
    const int saved_errno = errno;
    const bool was_ours = g_armed != 0;
    restore_now();
    sigset_t set = default_and_unblock(sig);
    ::raise(sig);  // stops here until continued
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    ::sigaction(sig, &g_stop_action, nullptr);
    if (was_ours) {
        if (g_have_modes) ::tcsetattr(kInputFd, TCSANOW, &g_prog_mode);
        g_armed = 1;
        g_resumed = 1;
    }
    errno = saved_errno;
}

// Continued, also after a stop we did not see (SIGSTOP): the shell has had the terminal
// meanwhile, so its modes and screen must be set up again. The tty modes at once (a read
// already under way would otherwise wait for a whole line), the screen at the next poll
// (see take_resumed).
void on_continue(int) {
    if (!g_armed) return;
    const int saved_errno = errno;
    if (g_have_modes && ::tcgetpgrp(kInputFd) == ::getpgrp())
        ::tcsetattr(kInputFd, TCSANOW, &g_prog_mode);
    g_resumed = 1;
    errno = saved_errno;
}

[[noreturn]] void on_terminate() {
    restore_now();
    if (g_previous_terminate != nullptr) g_previous_terminate();
    std::abort();
}

// ---------------------------------------------------------------- handler installation
enum class Kind { Interrupt, Terminate, Stop, Continue, Fatal };
struct Handled {
    int sig;
    Kind kind;
};
constexpr std::array<Handled, 12> kSignals = {{
    {SIGINT, Kind::Interrupt},
    {SIGTERM, Kind::Terminate},
    {SIGHUP, Kind::Terminate},
    {SIGTSTP, Kind::Stop},
    {SIGCONT, Kind::Continue},
    {SIGQUIT, Kind::Fatal},
    {SIGSEGV, Kind::Fatal},
    {SIGBUS, Kind::Fatal},
    {SIGFPE, Kind::Fatal},
    {SIGILL, Kind::Fatal},
    {SIGABRT, Kind::Fatal},
    {SIGSYS, Kind::Fatal},
}};
std::array<struct sigaction, kSignals.size()> g_previous_actions{};

alignas(16) std::array<char, 64 * 1024> g_alt_stack{};

sigset_t handled_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const auto& h : kSignals) sigaddset(&set, h.sig);
    return set;
}

void install_handlers() {
    stack_t ss{};
    ss.ss_sp = g_alt_stack.data();
    ss.ss_size = g_alt_stack.size();
    ::sigaltstack(&ss, nullptr);
    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction sa {};
        sa.sa_mask = handled_set();
        sa.sa_flags = SA_RESTART;
        switch (kSignals[i].kind) {
            case Kind::Interrupt: sa.sa_handler = on_interrupt; break;
            case Kind::Terminate: sa.sa_handler = on_terminate_signal; break;
            case Kind::Stop: sa.sa_handler = on_stop; break;
            case Kind::Continue: sa.sa_handler = on_continue; break;
            case Kind::Fatal:
                sa.sa_handler = on_terminate_signal;
                sa.sa_flags |= SA_ONSTACK;
                sigdelset(&sa.sa_mask, kSignals[i].sig);
                break;
        }
        if (kSignals[i].kind == Kind::Stop) g_stop_action = sa;
        ::sigaction(kSignals[i].sig, &sa, &g_previous_actions[i]);
    }
}

void uninstall_handlers() {
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i].sig, &g_previous_actions[i], nullptr);
}

// Blocks the handled signals for the lifetime of the guard.
class SignalBlock {
public:
    SignalBlock() {
        const sigset_t set = handled_set();
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t old_{};
};

// ---------------------------------------------------------------- terminal set-up helpers
bool codeset_is_utf8() {
    const char* cs = nl_langinfo(CODESET);
    if (cs == nullptr) return false;
    std::string s;
    for (const char* p = cs; *p; ++p)
        if (*p != '-' && *p != '_') s += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return s == "utf8";
}

// The screen is drawn in UTF-8 (box drawing, arrows); when the user's locale is not a
// UTF-8 one, use a UTF-8 character type anyway, as today's terminals expect it. Only the
// character type changes: number formats and collation stay "C".
void choose_utf8_locale() {
    if (std::setlocale(LC_CTYPE, "") != nullptr && codeset_is_utf8()) return;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name) != nullptr && codeset_is_utf8()) return;
}

std::string capability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    // Drop padding ("$<5>"): it is a delay for ncurses' output routine, not bytes to send.
    std::string out;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close != nullptr) {
                p = close;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

bool terminal_reports_mouse() {
    const char* off = std::getenv("DELVEKIT_NOMOUSE");
    if (off != nullptr && std::string_view(off) == "1") return false;
    const char* t = termname();
    return keys::reports_sgr_mouse(t != nullptr ? t : "", capability("kmous"), capability("XM"));
}

void at_exit_restore() { plat::terminal_shutdown(); }

}  // namespace

// ---------------------------------------------------------------- Session

Session::Session() {
    if (g_session != nullptr) throw std::logic_error("the terminal is already in use");
    if (!::isatty(kInputFd) || !::isatty(kOutputFd))
        throw std::runtime_error("the screen needs a terminal on standard input and output");
    choose_utf8_locale();
    g_have_modes = ::tcgetattr(kInputFd, &g_shell_mode) == 0;
    g_interrupt = 0;
    g_resumed = 0;

    // Our handlers go in first, so that ncurses installs only its SIGWINCH handler.
    install_handlers();
    use_extended_names(TRUE);
    SCREEN* sp = newterm(nullptr, stdout, stdin);
    if (sp == nullptr) {
        uninstall_handlers();
        const char* t = std::getenv("TERM");
        if (t == nullptr || *t == '\0') throw std::runtime_error("TERM is not set: the terminal type is unknown");
        throw std::runtime_error(std::string("unknown terminal type \"") + t + "\"");
    }
    screen_ = sp;
    set_term(sp);
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
    escape_delay_ms_ = get_escdelay();

    cbreak();  // keeps ISIG: Ctrl-C is SIGINT, Ctrl-Z stops
    noecho();
    nonl();    // Enter reads as CR
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    struct termios t {};
    if (::tcgetattr(kInputFd, &t) == 0) {  // Ctrl-S and Ctrl-Q are keys, not flow control
        t.c_iflag &= ~static_cast<tcflag_t>(IXON);
        ::tcsetattr(kInputFd, TCSANOW, &t);
        def_prog_mode();
    }
    if (g_have_modes) ::tcgetattr(kInputFd, &g_prog_mode);
    if (has_colors()) start_color();

    mouse_ = terminal_reports_mouse();
    if (mouse_) {
        // The reports are read raw (see the back-end), so their prefixes become our codes.
        define_key("\033[<", kCodeMouseSgr);
        define_key("\033[M", kCodeMouseLegacy);
    }

    refresh_restore_sequence();
    g_armed = 1;
    active_ = true;
    g_session = this;
    g_previous_terminate = std::set_terminate(on_terminate);
    static bool at_exit_registered = false;
    if (!at_exit_registered) at_exit_registered = std::atexit(at_exit_restore) == 0;

    werase(stdscr);
    wrefresh(stdscr);
    enable_mouse_reports(true);
}

Session::~Session() { end(); }

void Session::end() {
    if (!active_) return;
    SignalBlock block;
    active_ = false;
    g_armed = 0;
    enable_mouse_reports(false);
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
    if (!exit_notice.empty()) write_all(STDERR_FILENO, exit_notice.data(), exit_notice.size());
    exit_notice.clear();
    screen_ = nullptr;
    uninstall_handlers();
    std::set_terminate(g_previous_terminate);
    g_previous_terminate = nullptr;
    g_session = nullptr;
    g_interrupt = 0;
    g_resumed = 0;
}

void Session::enable_mouse_reports(bool on) const {
    if (!mouse_) return;
    const std::string_view s = on ? kMouseOn : kMouseOff;
    write_all(kOutputFd, s.data(), s.size());
}

void Session::refresh_restore_sequence() {
    std::string s;
    if (mouse_) s += kMouseOff;
    s += capability("sgr0");
    s += capability("cnorm");
    s += capability("rmkx");
    const std::string rmcup = capability("rmcup");
    if (!rmcup.empty()) {
        s += rmcup;
    } else {
        const char* cup = tigetstr("cup");
        if (cup != nullptr && cup != reinterpret_cast<const char*>(-1)) {
            const char* at = tiparm(cup, LINES > 0 ? LINES - 1 : 0, 0);
            if (at != nullptr) s += at;
        }
        s += "\r\n";
    }
    SignalBlock block;
    g_restore_len = std::min(s.size(), g_restore.size());
    std::memcpy(g_restore.data(), s.data(), g_restore_len);
}

bool Session::take_interrupt() {
    if (!g_interrupt) return false;
    g_interrupt = 0;
    return true;
}

void Session::note_interrupt() { g_interrupt = 1; }

bool Session::interrupt_requested() {
    if (!g_interrupt) return false;
    g_interrupt = 2;
    return true;
}

bool Session::take_resumed() {
    if (!g_resumed) return false;
    // Continued in the background: wait until the shell gives the terminal back (reading
    // from it meanwhile stops the process again).
    if (::tcgetpgrp(kInputFd) != ::getpgrp()) return false;
    g_resumed = 0;
    return true;
}

void Session::resume() {
    if (!active_) return;
    // The documented way back from a temporary escape: ncurses sets its tty modes again,
    // re-enters the alternate screen and repaints everything.
    endwin();
    wrefresh(curscr);
    enable_mouse_reports(true);
}

}  // namespace plat::term

namespace plat {

void terminal_shutdown() {
    term::Session* s = term::g_session;
    if (s == nullptr) return;
    if (s->active() && s->before_shutdown) {
        const auto show = std::move(s->before_shutdown);
        s->before_shutdown = nullptr;
        show();
    }
    s->end();
}

}  // namespace plat
