#pragma once

namespace fs {

// Returns when `seconds` (fractions allowed) have passed, processing window events all the while.
// It sleeps in the event loop between events rather than polling the clock.
void WaitSeconds(double seconds);

}  // namespace fs
