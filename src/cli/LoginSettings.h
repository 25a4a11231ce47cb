#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "core/login/ConnectionString.h"

namespace fs {
class SettingsStore;
namespace db {
class ClientOptions;
}
}  // namespace fs

namespace fs::cli {

// One login setting and where it came from: "the command line", "the saved login", an option
// file's path, an environment variable's name or "the default". An empty origin: not set.
struct LoginValue {
    QString value;
    QString origin;
    bool isSet() const { return !origin.isEmpty(); }
};

// The login values the command line names itself.
struct CommandLineLogin {
    std::optional<QString> host, port, user, password, database, socket, protocol;
};

// Every setting of a login, each from the first of these that has it: the command line; the
// option files when --defaults-file or --defaults-extra-file named them; the window's saved login
// (unless left out); the option files; MYSQL_HOST, MYSQL_TCP_PORT, MYSQL_UNIX_PORT and MYSQL_PWD;
// then localhost, 3306 and the user's own login name, as the mysql clients have it.
struct LoginSettings {
    LoginValue host, port, user, password, database, socket, protocol;

    // The profile a search logs in with.
    ConnectionProfile profile() const;
    // Where the login goes and as whom, with where each of those came from, for a failed login.
    QString describe() const;
    // Every setting with its origin, one per line, the password as *****.
    QString listing() const;
};

struct LoginSources {
    const CommandLineLogin& commandLine;
    const db::ClientOptions& files;
    bool filesRankAboveSavedLogin = false;
    // The saved login, or nothing when it is left out.
    const SettingsStore* saved = nullptr;
    // The saved login's password where it is kept (null: none).
    std::function<QString()> savedPassword;
};

LoginSettings resolveLogin(const LoginSources& sources);

}  // namespace fs::cli
