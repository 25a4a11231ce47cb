/*
 * Decides each login setting of a terminal search from ranked sources and records where it came
 * from. resolveLogin runs one Resolver chain per setting. Each step fills the value only while it
 * is still unset, so the first source in call order wins, and the built-in defaults go last. The
 * resulting LoginSettings becomes a ConnectionProfile, a one-line description after a failed
 * login, or the --print-defaults listing.
 */
#include "cli/LoginSettings.h"

#include <mysql.h>
#include <pwd.h>
#include <unistd.h>

#include "core/db/OptionFiles.h"
#include "core/settings/SettingsStore.h"

namespace fs::cli {
namespace {

// An origin text is what marks a LoginValue as set, and describe() and listing() print it beside
// the value.
const QString kCommandLine = QString::fromLatin1(db::kCommandLine);
const QString kSavedLogin = QStringLiteral("the saved login");
const QString kDefault = QStringLiteral("the default");

// The user's own login name, which the mysql clients log in as when nothing names a user.
QString ownLoginName() {
    // The password database entry comes first; USER is read only when getpwuid finds none.
    if (const passwd* entry = ::getpwuid(::getuid())) {
        return QString::fromLocal8Bit(entry->pw_name);
    }
    return qEnvironmentVariable("USER");
}

// Fills `value` from the first source that has it.
class Resolver {
public:
    explicit Resolver(LoginValue& value) : value_(value) {}
    // A given empty string still counts and fills the value; only a missing optional is passed
    // over.
    Resolver& from(const std::optional<QString>& given, const QString& origin) {
        if (!value_.isSet() && given) {
            value_ = {*given, origin};
        }
        return *this;
    }
    Resolver& fromFiles(const db::ClientOptions& files, QStringView key) {
        if (!value_.isSet()) {
            if (const std::optional<db::OptionSetting> setting = files.setting(key)) {
                value_ = {setting->value, setting->file};
            }
        }
        return *this;
    }
    Resolver& fromEnvironment(const char* name) {
        if (!value_.isSet() && qEnvironmentVariableIsSet(name)) {
            value_ = {qEnvironmentVariable(name), QString::fromLatin1(name)};
        }
        return *this;
    }

private:
    LoginValue& value_;
};

// A null store means the saved login is left out.
std::optional<QString> savedText(const SettingsStore* saved, const QString& key) {
    if (!saved) {
        return std::nullopt;
    }
    // What the window left empty names nothing.
    const QString text = saved->readText(key, QString());
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

}  // namespace

LoginSettings resolveLogin(const LoginSources& sources) {
    LoginSettings login;
    const CommandLineLogin& given = sources.commandLine;
    const bool filesFirst = sources.filesRankAboveSavedLogin;
    const auto resolve = [&](LoginValue& value, const std::optional<QString>& fromCommandLine,
                             QStringView key, const std::optional<QString>& saved,
                             const char* environment) {
        Resolver resolver(value);
        resolver.from(fromCommandLine, kCommandLine);
        // When --defaults-file or --defaults-extra-file named files, they rank above the saved
        // login. Otherwise they are read after it, and the second lookup below does nothing once
        // the first has filled the value.
        if (filesFirst) {
            resolver.fromFiles(sources.files, key);
        }
        resolver.from(saved, kSavedLogin).fromFiles(sources.files, key);
        if (environment) {
            resolver.fromEnvironment(environment);
        }
    };
    std::optional<QString> savedPassword;
    // The password callback is asked only when the saved login is in use, and an empty answer
    // counts as no password.
    if (sources.saved && sources.savedPassword) {
        const QString password = sources.savedPassword();
        if (!password.isEmpty()) {
            savedPassword = password;
        }
    }
    resolve(login.host, given.host, u"host", savedText(sources.saved, keys::kServer), "MYSQL_HOST");
    resolve(login.port, given.port, u"port", savedText(sources.saved, keys::kPort),
            "MYSQL_TCP_PORT");
    resolve(login.user, given.user, u"user", savedText(sources.saved, keys::kUser), nullptr);
    resolve(login.password, given.password, u"password", savedPassword, "MYSQL_PWD");
    resolve(login.database, given.database, u"database", savedText(sources.saved, keys::kDatabase),
            nullptr);
    resolve(login.socket, given.socket, u"socket", std::nullopt, "MYSQL_UNIX_PORT");
    resolve(login.protocol, given.protocol, u"protocol", std::nullopt, nullptr);
    // Defaults come last: localhost, the client library's MYSQL_PORT and MYSQL_UNIX_ADDR, and the
    // user's login name. Password, database and protocol may stay unset.
    Resolver(login.host).from(QStringLiteral("localhost"), kDefault);
    Resolver(login.port).from(QString::number(MYSQL_PORT), kDefault);
    Resolver(login.user).from(ownLoginName(), kDefault);
    Resolver(login.socket).from(QStringLiteral(MYSQL_UNIX_ADDR), kDefault);
    return login;
}

ConnectionProfile LoginSettings::profile() const {
    ConnectionProfile profile{host.value, user.value, password.value, database.value, port.value};
    profile.socket = socket.value;
    // Upper-cased, so "tcp" and "TCP" give the same profile.
    profile.protocol = protocol.value.toUpper();
    return profile;
}

QString LoginSettings::describe() const {
    const QString upper = protocol.value.toUpper();
    const bool viaSocket =
        upper == QLatin1String("SOCKET") ||
        (upper != QLatin1String("TCP") && (host.value.isEmpty() || host.value == "localhost"));
    QString text =
        QStringLiteral("the login was user '%1' (from %2) ").arg(user.value, user.origin);
    if (viaSocket) {
        text += QStringLiteral("through the socket %1 (from %2)").arg(socket.value, socket.origin);
    } else {
        text += QStringLiteral("at %1:%2 (host from %3, port from %4)")
                    .arg(host.value, port.value, host.origin, port.origin);
    }
    return text;
}

QString LoginSettings::listing() const {
    QString text;
    const auto line = [&](const char* name, const LoginValue& value, bool secret = false) {
        // An unset value shows (none), the password ***** whatever its length, and a set empty
        // value '', which tells it apart from unset.
        const QString shown = !value.isSet()          ? QStringLiteral("(none)")
                              : secret                ? QStringLiteral("*****")
                              : value.value.isEmpty() ? QStringLiteral("''")
                                                      : value.value;
        text += QStringLiteral("%1 %2").arg(QLatin1String(name), -12).arg(shown);
        if (value.isSet()) {
            text += QStringLiteral("  (") + value.origin + QLatin1Char(')');
        }
        text += QLatin1Char('\n');
    };
    line("host", host);
    line("port", port);
    line("socket", socket);
    line("protocol", protocol);
    line("user", user);
    line("password", password, true);
    line("database", database);
    return text;
}

}  // namespace fs::cli
