// Run state: what a module remembers from one call to the next for the rest of the run,
// beyond the session state of delvekit.h (a menu's last choice, a dialog's last answers,
// input accumulated between events). Each module keeps all of it in one struct of its
// own, reached through RunState<T>(); ResetSession() puts every such struct back to T{}
// through ResetRunState(), so that a new session (the tests run many in one process)
// starts as the first did. A module whose state are named globals of its own (record
// output's OutRecs, FP_Out, ...) registers the routine that resets them with a
// RunStateReset object instead. State of this kind goes here and nowhere else: no
// function-local statics, no checks of the back-end's generation, no resets called from
// elsewhere.
#pragma once

#include <vector>

namespace dk {

namespace detail {
using ResetFn = void (*)();
inline std::vector<ResetFn>& RunStateResets() {
    static std::vector<ResetFn> resets;
    return resets;
}
template <typename T>
T& RunStateValue() {
    static T value{};
    return value;
}
}  // namespace detail

// The run state of type T (T{} until changed, and again after ResetRunState()).
template <typename T>
T& RunState() {
    static const bool registered = [] {
        detail::RunStateResets().push_back([] { detail::RunStateValue<T>() = T{}; });
        return true;
    }();
    (void)registered;
    return detail::RunStateValue<T>();
}

// Registers a module's reset of its own globals: `const RunStateReset kReset(ResetOutput);`
// at namespace scope in the module's source.
struct RunStateReset {
    explicit RunStateReset(detail::ResetFn reset) { detail::RunStateResets().push_back(reset); }
};

// Puts every run state back to its start (called by ResetSession).
inline void ResetRunState() {
    for (const detail::ResetFn reset : detail::RunStateResets()) reset();
}

}  // namespace dk
