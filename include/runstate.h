// Run state: what a module remembers from one call to the next for the rest of the run,
// beyond the session state of delvekit.h (a menu's last choice, a dialog's last answers,
// input accumulated between events). Each module keeps all of it in one struct of its
// own, reached through RunState<T>(); ResetSession() puts every such struct back to T{}
// through ResetRunState(), so a new session (the tests run many in one process) starts
// as the first did. State of this kind goes here, nowhere else: no function-local
// statics, no module-level variables, no reset routines of its own.
#pragma once

#include <vector>

namespace dk {

namespace detail {
using RunStateReset = void (*)();
inline std::vector<RunStateReset>& RunStateResets() {
    static std::vector<RunStateReset> resets;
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

// Puts every run state back to its start.
inline void ResetRunState() {
    for (const detail::RunStateReset reset : detail::RunStateResets()) reset();
}

}  // namespace dk
