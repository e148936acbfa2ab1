// The terminal back-end: the displayed page drawn with ncursesw, keys decoded into PC codes,
// xterm mouse reports fed to the mouse driver.
//
// Mouse reports are read raw: the prefixes "ESC [ <" (SGR) and "ESC [ M" (legacy) are bound
// to private key codes and the rest of each report is read byte by byte. ncurses' own
// mouse support is not used: it turns on only press/release reporting and does not follow
// motion while a button is held, which the program's held-button scrolling needs.
#include "platform/terminal.h"

#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

#include <iconv.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/terminal_session.h"
#include "platform/terminal_glyph.h"
#include "platform/terminal_style.h"

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

class NcursesKeyDefinitions final : public keys::KeyDefinitions {
public:
    const char* capability(const char* name) override {
        const char* s = tigetstr(name);
        if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return nullptr;
        return s;
    }
    int code_of(const char* sequence) override { return key_defined(sequence); }
    bool define(const char* sequence, int code) override { return define_key(sequence, code) == OK; }
};

// One item from ncurses.
struct Item {
    enum class Kind { None, Char, Code } kind = Kind::None;
    int value = 0;
};

// A poll that follows the previous one this closely, with nothing read in between, is part
// of a busy polling loop; after a run of them a poll waits briefly for input.
constexpr auto kTightPoll = std::chrono::milliseconds(2);
constexpr int kTightPollsBeforeNap = 20;
constexpr int kNapMs = 10;
constexpr int kWaitSliceMs = 100;       // how long wait_input sleeps before checking flags
constexpr int kReportByteTimeoutMs = 50; // for the rest of a mouse report

// The nearest text of a character in the character set of the current locale, from the C
// library's transliteration; "" when there is none. Only asked for characters the locale
// cannot draw, so only under a locale that is not UTF-8 (or for a character too new for
// the C library's tables).
std::wstring locale_nearest(std::u32string_view text) {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || text.empty()) return {};
    iconv_t cd = iconv_open((std::string(codeset) + "//TRANSLIT").c_str(), "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in;
    for (const char32_t ch : text)
        for (int shift = 0; shift < 32; shift += 8) in += static_cast<char>((ch >> shift) & 0xFF);
    std::array<char, 64> out{};
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size() - 1;
    const size_t done = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || il != 0) return {};
    std::wstring result;
    std::mbstate_t state{};
    const char* p = out.data();
    const char* end = op;
    while (p < end) {
        wchar_t wc = 0;
        const size_t n = std::mbrtowc(&wc, p, static_cast<size_t>(end - p), &state);
        if (n == 0 || n > static_cast<size_t>(end - p)) return {};
        result += wc;
        p += n;
    }
    if (result == L"?") return {};  // what the transliteration gives when nothing fits
    return result;
}

class TerminalBackend final : public Backend {
public:
    TerminalBackend();
    ~TerminalBackend() override { session_.before_shutdown = nullptr; }

    void present() override;
    void pump() override;
    void wait_input() override;
    bool mouse_available() override { return session_.active() && session_.mouse_enabled(); }
    void bell() override;
    uint64_t now_ms() override;
    void delay_ms(unsigned ms) override;
    bool stop_requested() override { return term::Session::interrupt_requested(); }

private:
    void check_interrupt();
    void check_resumed();
    bool gather(int first_timeout_ms);
    Item read_item(int timeout_ms);
    void deliver(const std::vector<keys::PcKey>& ks);
    void feed_mouse(const keys::MouseReport& report);
    bool read_sgr_report();
    bool read_legacy_report();
    void on_resize();
    void draw_too_small(int rows, int cols);
    void draw_cursor(const CursorState& cs);
    cchar_t cell(std::wstring_view text, uint8_t attr);
    void draw_row(const VideoState& v, int page, int row);
    term::TerminalGlyph glyph(const ShownCell& shown);
    std::wstring nearest(std::u32string_view text);
    short pair_for(const term::CellStyle& s);
    [[nodiscard]] std::string substitution_notice() const;

    term::Session session_;
    keys::KeyMap bound_;
    keys::KeyDecoder decoder_{bound_};
    keys::MouseDecoder mouse_decoder_{kRows, kCols};

    term::ColorDepth depth_ = term::ColorDepth::None;
    std::array<short, 128> pairs_{};  // colour combination -> pair number, 0 = none yet
    short next_pair_ = 1;

    // What the terminal shows: character byte, attribute and Unicode plane of every cell.
    struct ShadowCell {
        uint16_t byte_attr = 0;
        CellText text;
        friend bool operator==(const ShadowCell&, const ShadowCell&) = default;
    };
    std::array<ShadowCell, kRows * kCols> shadow_{};
    bool shadow_valid_ = false;
    bool too_small_shown_ = false;
    int shown_visibility_ = -1;
    int shown_row_ = -1, shown_col_ = -1;

    // Characters the locale could not draw as they are, and their stand-ins.
    std::map<std::u32string, std::wstring> nearest_;
    std::set<std::u32string> substituted_;

    Clock::time_point start_ = Clock::now();
    uint64_t start_ms_ = 0;
    Clock::time_point last_poll_ = Clock::now();
    int tight_polls_ = 0;
};

TerminalBackend::TerminalBackend() {
    NcursesKeyDefinitions defs;
    bound_ = keys::bind_terminal_keys(defs, term::kFirstPrivateKeyCode);
    if (has_colors()) depth_ = COLORS >= 16 ? term::ColorDepth::Sixteen : term::ColorDepth::Eight;
    start_ms_ = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
    session_.before_shutdown = [this] { present(); };
}

// ---------------------------------------------------------------- output

short TerminalBackend::pair_for(const term::CellStyle& s) {
    const int combo = term::color_combination(s);
    if (pairs_[static_cast<size_t>(combo)] != 0) return pairs_[static_cast<size_t>(combo)];
    if (next_pair_ < COLOR_PAIRS && init_pair(next_pair_, static_cast<short>(s.fg),
                                              static_cast<short>(s.bg)) == OK) {
        pairs_[static_cast<size_t>(combo)] = next_pair_;
        return next_pair_++;
    }
    return 0;  // out of pairs: the terminal's default colours
}

cchar_t TerminalBackend::cell(std::wstring_view text, uint8_t attr) {
    const term::CellStyle s = term::cell_style(attr, depth_);
    attr_t a = A_NORMAL;
    if (s.bold) a |= A_BOLD;
    if (s.blink) a |= A_BLINK;
    if (s.reverse) a |= A_REVERSE;
    if (s.underline) a |= A_UNDERLINE;
    const short pair = depth_ == term::ColorDepth::None ? 0 : pair_for(s);
    std::array<wchar_t, 1 + kClusterMarks + 1> chars{};
    const size_t n = std::min(text.size(), chars.size() - 1);
    std::copy_n(text.begin(), n, chars.begin());
    cchar_t c{};
    if (n == 0 || setcchar(&c, chars.data(), a, pair, nullptr) != OK) {
        const wchar_t blank[2] = {L' ', L'\0'};
        setcchar(&c, blank, a, pair, nullptr);
    }
    return c;
}

std::wstring TerminalBackend::nearest(std::u32string_view text) {
    const std::u32string key(text);
    if (const auto it = nearest_.find(key); it != nearest_.end()) return it->second;
    std::wstring found = locale_nearest(text);
    nearest_.emplace(key, found);
    return found;
}

term::TerminalGlyph TerminalBackend::glyph(const ShownCell& shown) {
    const auto width = [](wchar_t ch) { return ::wcwidth(ch); };
    const auto near = [this](std::u32string_view text) { return nearest(text); };
    term::TerminalGlyph g = term::terminal_glyph(shown, width, near);
    if (g.substituted) {
        std::u32string text(1, shown.base);
        for (const char32_t m : shown.marks)
            if (m != 0) text += m;
        if (substituted_.insert(text).second) session_.exit_notice = substitution_notice();
    }
    return g;
}

std::string TerminalBackend::substitution_notice() const {
    const char* codeset = nl_langinfo(CODESET);
    const std::string name = codeset != nullptr ? codeset : "?";
    std::string notice = "delvekit: " + std::to_string(substituted_.size()) +
                         " different characters could not be drawn in this terminal's character set (" +
                         name + ") and were shown as their nearest form or \"?\".";
    if (name != "UTF-8") notice += " A UTF-8 locale (LANG=C.UTF-8) shows them.";
    return notice + "\n";
}

// Sends one row: runs of single cells in one call, each double-width character by itself
// (ncurses then covers the cell after it).
void TerminalBackend::draw_row(const VideoState& v, int page, int row) {
    std::array<cchar_t, kCols> run{};
    int run_start = 0, n = 0;
    const auto flush = [&] {
        if (n > 0) mvwadd_wchnstr(stdscr, row, run_start, run.data(), n);
        n = 0;
    };
    for (int c = 0; c < kCols;) {
        const ShownCell shown = v.shown(page, row, c);
        const uint8_t a = v.attr(page, row, c);
        if (shown.width == 0) {  // a right half whose left half is drawn already
            ++c;
            continue;
        }
        const term::TerminalGlyph g = glyph(shown);
        if (g.wide) {
            flush();
            const cchar_t wide = cell(g.cells[0], a);
            mvwadd_wch(stdscr, row, c, &wide);
            c += 2;
            continue;
        }
        for (int i = 0; i < std::max(shown.width, 1); ++i) {
            if (n == 0) run_start = c;
            run[static_cast<size_t>(n++)] = cell(g.cells[static_cast<size_t>(i)], a);
            ++c;
        }
    }
    flush();
}

void TerminalBackend::draw_too_small(int rows, int cols) {
    werase(stdscr);
    // The notice is folded over as many rows as the terminal has, so that a narrow one
    // still shows all of it.
    char text[128];
    std::snprintf(text, sizeof text,
                  "DELVEKIT needs a terminal of at least 80 x 25; this one is %d x %d.", cols, rows);
    const int len = static_cast<int>(std::strlen(text));
    for (int row = 0, at = 0; cols > 0 && row < rows && at < len; ++row, at += cols)
        mvwaddnstr(stdscr, row, 0, text + at, cols);
    curs_set(0);
    shown_visibility_ = 0;
    wrefresh(stdscr);
    too_small_shown_ = true;
    shadow_valid_ = false;
}

void TerminalBackend::draw_cursor(const CursorState& cs) {
    const bool on_screen = cs.row >= 0 && cs.row < kRows && cs.col >= 0 && cs.col < kCols;
    const int visibility = (!on_screen || cs.hidden()) ? 0 : cs.block() ? 2 : 1;
    if (visibility != shown_visibility_) {
        if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
        shown_visibility_ = visibility;
    }
    if (on_screen) wmove(stdscr, cs.row, cs.col);
}

void TerminalBackend::present() {
    if (!session_.active()) return;
    check_resumed();
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    if (rows < kRows || cols < kCols) {
        if (!too_small_shown_) draw_too_small(rows, cols);
        return;
    }
    if (too_small_shown_) {
        too_small_shown_ = false;
        werase(stdscr);
        shown_visibility_ = -1;
    }
    const VideoState& v = video();
    const int page = std::clamp(v.displayed, 0, kPages - 1);
    bool changed = false;
    for (int r = 0; r < kRows; ++r) {
        bool row_changed = !shadow_valid_;
        for (int c = 0; c < kCols; ++c) {
            const ShadowCell now{static_cast<uint16_t>(v.ch(page, r, c) | v.attr(page, r, c) << 8),
                                 v.cell_text(page, r, c)};
            ShadowCell& was = shadow_[static_cast<size_t>(r * kCols + c)];
            if (was == now) continue;
            was = now;
            row_changed = true;
        }
        // A changed row is sent whole: a double-width character covers its neighbour, so
        // a change in one cell can change what the one beside it shows.
        if (row_changed) draw_row(v, page, r);
        changed = changed || row_changed;
    }
    shadow_valid_ = true;
    const CursorState& cs = v.cursor[static_cast<size_t>(page)];
    const int old_visibility = shown_visibility_;
    draw_cursor(cs);
    const bool cursor_moved = cs.row != shown_row_ || cs.col != shown_col_;
    shown_row_ = cs.row;
    shown_col_ = cs.col;
    if (changed || cursor_moved || old_visibility != shown_visibility_) wrefresh(stdscr);
}

void TerminalBackend::on_resize() {
    shadow_valid_ = false;
    too_small_shown_ = false;
    shown_visibility_ = -1;
    shown_row_ = shown_col_ = -1;
    werase(stdscr);
    clearok(stdscr, TRUE);
    session_.refresh_restore_sequence();
    present();
}

void TerminalBackend::check_resumed() {
    if (!term::Session::take_resumed()) return;
    // The size may have changed while the process was stopped.
    struct winsize ws {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS))
        resizeterm(ws.ws_row, ws.ws_col);
    session_.resume();
    shadow_valid_ = false;
    too_small_shown_ = false;
    shown_visibility_ = -1;
    shown_row_ = shown_col_ = -1;
}

void TerminalBackend::bell() {
    if (session_.active()) beep();
}

// ---------------------------------------------------------------- input

void TerminalBackend::check_interrupt() {
    if (term::Session::take_interrupt()) throw ProgramExit{130};
}

Item TerminalBackend::read_item(int timeout_ms) {
    wtimeout(stdscr, timeout_ms);
    wint_t wc = 0;
    const int r = wget_wch(stdscr, &wc);
    if (r == OK) return {Item::Kind::Char, static_cast<int>(wc)};
    if (r == KEY_CODE_YES) return {Item::Kind::Code, static_cast<int>(wc)};
    return {};
}

void TerminalBackend::deliver(const std::vector<keys::PcKey>& ks) {
    for (const keys::PcKey& k : ks) {
        if (k.extended && k.code == keys::scan::TypedUnicode) push_typed_character(k.typed);
        else if (k.extended) push_extended_key(k.code);
        else push_key(k.code);
    }
}

bool TerminalBackend::read_sgr_report() {
    std::string body;
    for (int i = 0; i < 24; ++i) {
        wtimeout(stdscr, kReportByteTimeoutMs);
        const int b = wgetch(stdscr);
        if (b == ERR) return false;
        const bool digit = b >= '0' && b <= '9';
        if (!digit && b != ';' && b != 'M' && b != 'm') {
            ungetch(b);  // not part of a report: leave it for the key decoder
            return false;
        }
        body += static_cast<char>(b);
        if (b == 'M' || b == 'm') break;
    }
    const auto report = mouse_decoder_.sgr(body);
    if (!report) return false;
    feed_mouse(*report);
    return true;
}

bool TerminalBackend::read_legacy_report() {
    std::array<int, 3> b{};
    for (int& x : b) {
        wtimeout(stdscr, kReportByteTimeoutMs);
        x = wgetch(stdscr);
        if (x == ERR || x >= KEY_MIN) return false;
    }
    const auto report = mouse_decoder_.legacy(b[0], b[1], b[2]);
    if (!report) return false;
    feed_mouse(*report);
    return true;
}

// A wheel step scrolls as Up or Down would; everything else goes to the mouse driver.
void TerminalBackend::feed_mouse(const keys::MouseReport& report) {
    if (report.wheel != 0) push_extended_key(report.wheel < 0 ? keys::scan::Up : keys::scan::Down);
    else mouse().feed(report.row, report.col, report.buttons);
}

// Reads what the terminal has sent: the first read waits up to first_timeout_ms, the rest
// take only what is already there. True when a key or a mouse report was delivered.
bool TerminalBackend::gather(int first_timeout_ms) {
    bool got = false;
    int timeout = first_timeout_ms;
    for (;;) {
        // Within a sequence the rest may still be on its way; after a lone ESC ncurses has
        // already waited its ESC delay, so whatever follows is read at once or not at all.
        if (decoder_.sequence_pending()) timeout = session_.escape_delay_ms();
        else if (decoder_.escape_pending()) timeout = 0;
        const Item item = read_item(timeout);
        timeout = 0;
        if (item.kind == Item::Kind::None) {
            if (!decoder_.escape_pending()) break;
            deliver(decoder_.escape_timeout());
            got = true;
            continue;
        }
        if (item.kind == Item::Kind::Code) {
            if (item.value == KEY_RESIZE) {
                on_resize();
                continue;
            }
            if (item.value == term::kCodeMouseSgr || item.value == term::kCodeMouseLegacy) {
                const auto esc = decoder_.escape_timeout();
                deliver(esc);
                const bool fed = item.value == term::kCodeMouseSgr ? read_sgr_report()
                                                                   : read_legacy_report();
                got = got || fed || !esc.empty();
                continue;
            }
        }
        if (item.kind == Item::Kind::Char && item.value == 3) {  // Ctrl-C read as a byte
            term::Session::note_interrupt();
            continue;
        }
        const auto ks = decoder_.feed({item.kind == Item::Kind::Char ? keys::Input::Kind::Char
                                                                     : keys::Input::Kind::KeyCode,
                                       item.value});
        deliver(ks);
        got = got || !ks.empty();
    }
    return got;
}

void TerminalBackend::pump() {
    if (!session_.active()) return;
    check_interrupt();
    present();
    const auto now = Clock::now();
    if (now - last_poll_ < kTightPoll) ++tight_polls_;
    else tight_polls_ = 0;
    const bool got = gather(tight_polls_ >= kTightPollsBeforeNap ? kNapMs : 0);
    if (got) tight_polls_ = 0;
    last_poll_ = Clock::now();
    check_interrupt();
}

void TerminalBackend::wait_input() {
    if (!session_.active()) throw std::logic_error("input requested after the terminal was given back");
    for (;;) {
        check_interrupt();
        present();
        if (gather(kWaitSliceMs)) break;
    }
    check_interrupt();
}

// ---------------------------------------------------------------- clock

uint64_t TerminalBackend::now_ms() {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
    return start_ms_ + static_cast<uint64_t>(elapsed.count());
}

void TerminalBackend::delay_ms(unsigned ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    if (!session_.active()) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    present();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        gather(static_cast<int>(std::min<long long>(left.count(), kWaitSliceMs)));
    }
}

}  // namespace

std::unique_ptr<Backend> make_terminal_backend() { return std::make_unique<TerminalBackend>(); }

}  // namespace plat
