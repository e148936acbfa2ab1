// Video memory, keyboard buffer, clock and sound on top of the chosen back-end.
#include "platform/platform.h"

#include <stdexcept>

#include "platform/cp437.h"
#include "platform/pckeys.h"

namespace plat {

namespace {
// A local static is built on first use, so the slot exists even when another file's static
// initialiser asks for it.
std::unique_ptr<Backend>& backend_slot() {
    static std::unique_ptr<Backend> slot;
    return slot;
}
// The characters of the TypedUnicode keys in the key queue, in order; the reader takes one
// as it reads each such key, so that keys and characters stay paired.
std::deque<char32_t>& typed_queue() {
    static std::deque<char32_t> queue;
    return queue;
}
char32_t g_typed = 0;
bool g_after_prefix = false;  // the byte read last was the 0 of an extended key
}  // namespace

VideoState& video() {
    static VideoState state;
    return state;
}

std::string ShownCell::utf8() const {
    std::string out;
    if (width == 0) return out;
    append_utf8(out, base);
    for (const char32_t m : marks)
        if (m != 0) append_utf8(out, m);
    return out;
}

namespace {
bool is_wide_left(const CellText& t) {
    return t.base != 0 && t.base != kWideRight && char_width(t.base) == 2;
}
}  // namespace

ShownCell VideoState::shown(int page, int row, int col) const {
    ShownCell s;
    const CellText& t = cell_text(page, row, col);
    if (t.base == 0) {
        s.byte = ch(page, row, col);
        s.base = cp437_glyph(static_cast<uint8_t>(s.byte));
        return s;
    }
    if (t.base == kWideRight) {
        // The right half of an intact pair has width 0 and yields no text, so the character
        // appears once in shown_text.
        if (col > 0 && is_wide_left(cell_text(page, row, col - 1))) {
            s.base = 0;
            s.width = 0;
        }
        return s;  // else a blank: its left half is gone
    }
    if (is_wide_left(t)) {
        // A wide character is shown only if its right half follows it on the same row; the column
        // test must come first, before the next cell is read.
        if (col + 1 >= kCols || cell_text(page, row, col + 1).base != kWideRight) return s;
        s.width = 2;
    }
    s.base = t.base;
    s.marks = t.marks;
    return s;
}

std::string VideoState::shown_text(int page, int row, int col, int count) const {
    std::string out;
    // Cells are numbered across the whole screen, so a range runs on into the next row. With 80
    // columns, row 1, column 78 is position 158, and four cells end at row 2, column 1.
    const int start = row * kCols + col;
    for (int pos = start; pos < start + count && pos < kRows * kCols; ++pos)
        if (pos >= 0) out += shown(page, pos / kCols, pos % kCols).utf8();
    return out;
}

void set_backend(std::unique_ptr<Backend> b) {
    backend_slot() = std::move(b);
    // Pending input belongs to the old back-end. Both queues and the prefix flag are reset
    // together, or keys and typed characters would lose their pairing.
    key_queue().clear();
    typed_queue().clear();
    g_after_prefix = false;
    mouse() = MouseDriver{};
}

bool has_backend() { return backend_slot() != nullptr; }

Backend& backend() {
    if (!backend_slot()) throw std::logic_error("no display back-end installed");
    return *backend_slot();
}

std::deque<uint8_t>& key_queue() {
    static std::deque<uint8_t> queue;
    return queue;
}

void push_key(int code) { key_queue().push_back(static_cast<uint8_t>(code)); }

void push_extended_key(int scan) {
    key_queue().push_back(0);
    key_queue().push_back(static_cast<uint8_t>(scan));
}


void push_typed_character(char32_t ch) {
    const auto byte = unicode_to_cp437(ch);
    if (byte && *byte >= 0x20 && *byte != 0x7F) {
        push_key(*byte);
        return;
    }
    // One character is queued for each TypedUnicode key, which keeps the two queues in step.
    typed_queue().push_back(ch);
    push_extended_key(dk::key::TypedUnicode);
}

char32_t typed_character() { return g_typed; }

bool key_waiting() {
    if (!key_queue().empty()) return true;
    backend().present();
    backend().pump();
    return !key_queue().empty();
}

void read_input() {
    backend().present();
    backend().pump();
}

int read_key_byte() {
    // The queue is tested again after each wait, so a wait that brings no key does not end the
    // read.
    while (key_queue().empty()) {
        backend().present();
        backend().wait_input();
    }
    const int b = key_queue().front();
    key_queue().pop_front();
    // The byte 0xF0 is also an ordinary code page 437 character; only after a 0 prefix does it
    // mean TypedUnicode.
    if (g_after_prefix && b == dk::key::TypedUnicode && !typed_queue().empty()) {
        g_typed = typed_queue().front();
        typed_queue().pop_front();
    }
    // A 0 that follows a prefix is that key's code and does not start another key.
    g_after_prefix = !g_after_prefix && b == 0;
    return b;
}

bool keep_alive() {
    static uint64_t last_shown = 0;
    Backend& b = backend();
    const uint64_t now = b.now_ms();
    // last_shown outlives a change of back-end, so a clock that starts lower than the old one
    // leads to a present at once.
    if (now - last_shown >= kKeepAliveMs || now < last_shown) {
        b.present();
        last_shown = now;
    }
    return !b.stop_requested();
}

uint64_t now_ms() { return backend().now_ms(); }

void delay_ms(unsigned ms) {
    // The screen is shown first, so that what was just drawn is visible during the delay.
    backend().present();
    backend().delay_ms(ms);
}

void bell() { backend().bell(); }

}  // namespace plat
