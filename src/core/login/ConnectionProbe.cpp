#include "core/login/ConnectionProbe.h"

#include "core/Failure.h"
#include "core/db/Connection.h"

namespace fs {

bool CanConnectToMySQL(const ConnectionProfile& profile) {
    db::Connection connection;  // a failure here is the layer's, not the login's
    try {
        connection.open(BuildConnectionString(profile));
        return true;
    } catch (const Failure&) {
        return false;
    }
}

}  // namespace fs
