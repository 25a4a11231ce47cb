#pragma once

namespace fs {

// A window's mouse pointer, by the numbers the program's shapes have always had. The core asks
// for the busy hourglass while it works and for the default shape when it is done.
enum class MousePointer { Default = 0, Arrow = 1, Hourglass = 11, Custom = 99 };

}  // namespace fs
