#pragma once
// Runs a piece of start-up work on a thread with a stack of a chosen size, and waits for it:
// building the program's context may recurse deeper than a default thread stack allows on
// every platform, so its size is set rather than inherited.

#include <cstddef>
#include <functional>

namespace vantrel::desktop {

inline constexpr size_t kContextThreadStackBytes = size_t{8} << 20;

// Runs `work` on a new thread with `stackBytes` of stack and joins it. Returns false, without
// running `work`, when such a thread cannot be created. Exceptions of `work` are rethrown here.
bool runOnThreadWithStack(size_t stackBytes, const std::function<void()>& work);

}  // namespace vantrel::desktop
