#pragma once

namespace fs {

struct AppContext;

// Shows the splash picture for a few seconds at start-up, unless switched off or missing.
void SplashShow(AppContext& context);

}  // namespace fs
