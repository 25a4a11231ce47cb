#pragma once

#include "core/login/ConnectionString.h"

namespace fs {

// Opens a connection with the profile silently and answers whether it opened. Throws only when
// the database-access layer itself cannot be set up.
bool CanConnectToMySQL(const ConnectionProfile& profile);

}  // namespace fs
