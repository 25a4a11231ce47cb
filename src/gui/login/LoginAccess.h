#pragma once

#include "core/login/ConnectionString.h"

namespace fs {

// What the rest of the program may ask of the login window: its five fields as they are now,
// and to come back.
class LoginAccess {
public:
    virtual ~LoginAccess() = default;
    virtual ConnectionProfile profile() const = 0;
    virtual void showLogin() = 0;
};

}  // namespace fs
