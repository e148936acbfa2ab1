/*
 * Plays scripted steps in place of a terminal. Both polling calls first look for a pending
 * interrupt and count the poll, then take steps from the front of the script: pump runs one step
 * whatever it yields, while wait_input goes on until the key queue holds a byte.
 */
#include "platform/headless.h"

namespace plat {

void HeadlessBackend::run_step() {
    if (script.empty()) throw ScriptExhausted();
    // The step leaves the queue before it runs, so a check that edits script does not disturb the
    // step being executed.
    ScriptStep step = std::move(script.front());
    script.pop_front();
    switch (step.kind) {
        case ScriptStep::Kind::Key: push_key(step.code); break;
        case ScriptStep::Kind::ExtKey: push_extended_key(step.code); break;
        case ScriptStep::Kind::Typed: push_typed_character(static_cast<char32_t>(step.code)); break;
        case ScriptStep::Kind::Mouse: mouse().feed(step.row, step.col, step.buttons); break;
        case ScriptStep::Kind::Tap:
            mouse().feed(step.row, step.col, step.buttons);
            mouse().feed(step.row, step.col, 0);
            break;
        case ScriptStep::Kind::Wait: clock_ms += static_cast<uint64_t>(step.code); break;
        case ScriptStep::Kind::Check:
            if (step.check) step.check();
            break;
    }
}

bool HeadlessBackend::stop_requested() {
    ++stop_checks;
    if (stop_after_checks >= 0 && stop_checks > stop_after_checks) interrupted_ = true;
    return interrupted_;
}

void HeadlessBackend::check_interrupt() const {
    if (interrupted_) throw ProgramExit{130};
}

void HeadlessBackend::pump() {
    check_interrupt();
    ++polls;
    run_step();
}

void HeadlessBackend::wait_input() {
    check_interrupt();
    ++polls;
    while (key_queue().empty()) run_step();
}

}  // namespace plat
