#include "shell/Splash.h"

namespace fs {

void SplashShow(AppContext&) {}

}  // namespace fs
