// The headless back-end: no output, a virtual clock, and input from a script of steps.
// Every time the program polls for input one step runs: a key goes into the keyboard
// buffer, a mouse report into the driver, a checkpoint runs its check. A program that
// polls after the last step gets ScriptExhausted instead of waiting for ever.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/platform.h"

namespace plat {

struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the program asked for input after the script ended") {}
};

struct ScriptStep {
    // Tap: the buttons pressed and released again within the one step, as a terminal
    // delivers a quick click in one read.
    // Typed: a character as the keyboard delivers it (push_typed_character).
    enum class Kind { Key, ExtKey, Typed, Mouse, Tap, Wait, Check } kind = Kind::Key;
    int code = 0;                 // key code, character for Typed, or milliseconds for Wait
    int row = 0, col = 0, buttons = 0;
    std::function<void()> check;  // for Check
    std::string label;            // shown when a check fails
};

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(bool with_mouse = true) : with_mouse_(with_mouse) {}

    void present() override { ++presents; }
    void pump() override;
    void wait_input() override;
    bool mouse_available() override { return with_mouse_; }
    void bell() override { ++beeps; }
    uint64_t now_ms() override { return clock_ms; }
    void delay_ms(unsigned ms) override {
        if (on_delay) on_delay(ms);
        clock_ms += ms;
    }
    // Ctrl-C as long work sees it: after stop_after_checks calls of stop_requested (0: at
    // once; -1: never); the next input poll then ends the program with status 130.
    bool stop_requested() override;

    std::deque<ScriptStep> script;
    uint64_t clock_ms = 12ull * 3600 * 1000;  // noon
    int beeps = 0;
    // Runs at every delay, before the clock moves on: lets a test see what a screen shows
    // only for a timed moment.
    std::function<void(unsigned)> on_delay;
    int polls = 0;
    int presents = 0;
    int stop_checks = 0;
    int stop_after_checks = -1;

private:
    void run_step();
    void check_interrupt() const;
    bool interrupted_ = false;
    bool with_mouse_;
};

}  // namespace plat
