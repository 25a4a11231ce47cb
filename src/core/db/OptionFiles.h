#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

namespace fs::db {

// The option group of this program in the standard MySQL option files, read after [client],
// [client-server] and [client-mariadb].
inline constexpr char kOptionGroup[] = "fieldsifter";

// Which option files a process reads, as the mysql clients' --no-defaults, --defaults-file,
// --defaults-extra-file and --defaults-group-suffix choose them.
struct OptionFileChoice {
    bool noDefaults = false;  // none at all
    QString defaultsFile;     // this one instead of the standard files
    QString extraFile;        // this one after the standard files
    QString groupSuffix;      // each login group is also read with this suffix, after it
};

// Whether options of `group` count for this program's logins: the client library's groups, then
// this program's, each also with the chosen suffix.
bool isLoginOptionGroup(QStringView group, const QString& suffix = QString());

// The standard option files, in the order the mysql clients read them, that exist now:
// /etc/my.cnf, /etc/mysql/my.cnf, $MARIADB_HOME/my.cnf (or $MYSQL_HOME/my.cnf), ~/.my.cnf.
QStringList standardOptionFiles();

// Where an option given on the command line comes from, in messages.
inline constexpr char kCommandLine[] = "the command line";

// One option as the last line that set it wrote it.
struct OptionSetting {
    QString value;      // with its quotes and escapes undone; empty for a bare switch
    bool bare = false;  // written without '=': a switch turned on
    QString file;       // where it was set; kCommandLine for the command line's options

    // "name=value (file)", or "name (file)" for a bare switch, for messages.
    QString describe(const QString& name) const;
};

// The options of the login groups of a set of option files, read as the mysql clients read them
// (this program never lets the client library read a file itself): `!include` and
// `!includedir`, quotes, escapes and end-of-line comments, and names compared as the clients
// compare them ('_' is '-', a `loose-` prefix changes nothing, `skip-x` and `disable-x` turn
// switch x off, `enable-x` on). A later file, group or line wins. A world-writable file is
// ignored, with the warning the clients give, since anyone could have put options into it.
class ClientOptions {
public:
    static ClientOptions fromFiles(const QStringList& files, const QString& groupSuffix = {});
    // The files this process reads (the standard ones unless setFileChoice() chose others), then
    // the command line's options. Read afresh on every call, so a changed file counts at once.
    static ClientOptions current();
    // The options of one file's text, as if it were read from `file` (includes are followed).
    static ClientOptions fromText(QStringView text, const QString& file = QString());

    // Options given on the command line, as (name, value; none for a bare switch): they count
    // after every file, as the mysql clients' flags do. Set them before the first login.
    static void setCommandLine(std::vector<std::pair<QString, std::optional<QString>>> options);
    // Set it before the first login, like the command line's options.
    static void setFileChoice(OptionFileChoice choice);
    static const OptionFileChoice& fileChoice();
    // The files current() reads, in order.
    static QStringList chosenFiles();

    std::optional<OptionSetting> setting(QStringView name) const;
    // The value of an option set with one, empty otherwise.
    QString value(QStringView name) const;
    // A switch: on when set bare or to anything but 0, OFF or FALSE; none when not set at all.
    std::optional<bool> flag(QStringView name) const;

    // "World-writable config file '...' is ignored", once per such file.
    const QStringList& warnings() const { return warnings_; }

private:
    friend class OptionFileReader;
    QHash<QString, OptionSetting> settings_;
    QStringList warnings_;
};

}  // namespace fs::db
