// Video memory, keyboard buffer, clock and sound on top of the chosen back-end.
#include "platform/platform.h"

#include <stdexcept>

namespace plat {

namespace {
std::unique_ptr<Backend>& backend_slot() {
    static std::unique_ptr<Backend> slot;
    return slot;
}
}  // namespace

VideoState& video() {
    static VideoState state;
    return state;
}

void set_backend(std::unique_ptr<Backend> b) {
    // The old back-end is destroyed here, before the queue is emptied, so keys queued up to this
    // point never reach the new one's reader.
    backend_slot() = std::move(b);
    key_queue().clear();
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

bool key_waiting() {
    // Bytes already queued answer at once, without drawing or polling.
    if (!key_queue().empty()) return true;
    backend().present();
    backend().pump();
    return !key_queue().empty();
}

int read_key_byte() {
    // A mouse report also ends wait_input but leaves the queue empty, so the loop draws and waits
    // again until a key byte arrives.
    while (key_queue().empty()) {
        backend().present();
        backend().wait_input();
    }
    const int b = key_queue().front();
    key_queue().pop_front();
    return b;
}

bool keep_alive() {
    static uint64_t last_shown = 0;
    Backend& b = backend();
    const uint64_t now = b.now_ms();
    // last_shown outlives a change of back-end, so a clock reading earlier than it presents at
    // once. With last_shown at 1000, a call at 1039 draws nothing and one at 1040 presents.
    if (now - last_shown >= kKeepAliveMs || now < last_shown) {
        b.present();
        last_shown = now;
    }
    return !b.stop_requested();
}

uint64_t now_ms() { return backend().now_ms(); }

void delay_ms(unsigned ms) {
    backend().present();
    backend().delay_ms(ms);
}

void bell() { backend().bell(); }

}  // namespace plat
