#pragma once

#include <QString>

#include "core/AppTitle.h"

namespace fs {

class SettingsStore;
class UiServices;

// What every window needs from outside: the user-facing services, the settings store and the
// folder of the optional files (hand cursor, skin, splash pictures).
struct AppContext {
    UiServices& ui;
    SettingsStore& settings;
    QString programFolder;
    // Seconds the splash stays up; tests shorten it.
    double splashSeconds = 4.0;
};

}  // namespace fs
