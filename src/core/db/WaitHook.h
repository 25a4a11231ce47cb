#pragma once

#include <chrono>
#include <functional>

namespace fs::db {

// Called while the caller waits for the server, once per wait slice, so a window can repaint.
// Returning false gives up the wait: the result or login is abandoned and its connection counts
// as lost, for a caller that is going away (the program is ending, the user stopped a search).
using WaitHook = std::function<bool()>;

inline constexpr std::chrono::milliseconds kWaitSlice{20};

}  // namespace fs::db
