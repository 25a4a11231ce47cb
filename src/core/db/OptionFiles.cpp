/*
 * Reads MySQL-style option files into a ClientOptions. OptionFileReader walks each file line by
 * line, follows `!include` and `!includedir` up to a fixed depth, and keeps only the lines inside
 * login groups. Each option is stored in a hash under its normalised name, so a later line
 * overwrites an earlier one. Two process-wide statics hold the file choice and the command line's
 * options. current() reads the chosen files first and the command line last, so the command line's
 * options win.
 */
#include "core/db/OptionFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fs::db {
namespace {

// Deep enough for any real set of files, and an end to files that include each other.
constexpr int kMaxIncludeDepth = 10;

// An option's name as the mysql clients compare it, and the value a prefix gives a switch.
struct OptionName {
    QString key;
    std::optional<QString> impliedValue;
};

// Normalising happens in a fixed order: trim, lowercase, '_' to '-', drop one `loose-`, then at
// most one switch prefix. For example, "Loose_Skip_SSL" becomes "loose-skip-ssl", then "skip-ssl",
// and ends as key "ssl" with implied value "0".
OptionName optionName(QStringView written) {
    QString key =
        written.trimmed().toString().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (key.startsWith(QLatin1String("loose-"))) {
        key.remove(0, 6);
    }
    for (const auto& [prefix, value] :
         {std::pair{"skip-", "0"}, {"disable-", "0"}, {"enable-", "1"}}) {
        if (key.startsWith(QLatin1String(prefix))) {
            return {key.mid(qsizetype(qstrlen(prefix))), QString::fromLatin1(value)};
        }
    }
    return {key, std::nullopt};
}

// The line without its end-of-line comment: a '#' outside quotes, as the clients cut it.
QStringView withoutEndComment(QStringView line) {
    // `quote` holds the open quote character, and only the same character closes it, so a `'`
    // inside "..." does not end the quoted part.
    QChar quote;
    bool escaped = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if ((c == QLatin1Char('"') || c == QLatin1Char('\'')) && !escaped) {
            if (quote.isNull()) {
                quote = c;
            } else if (quote == c) {
                quote = QChar();
            }
        } else if (c == QLatin1Char('#') && quote.isNull() && !escaped) {
            return line.left(i);
        }
        // An escape lasts for one character only, so "\\\\" escapes nothing after it and a
        // following '#' still starts a comment.
        escaped = !escaped && c == QLatin1Char('\\');
    }
    return line;
}

// A value with its surrounding quotes and its escapes undone.
QString optionValue(QStringView written) {
    QStringView value = written.trimmed();
    // The quotes are stripped only when both ends carry the same quote character; a lone `"` or a
    // mismatched pair such as "abc' is kept as written.
    if (value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front()) {
        value = value.sliced(1, value.size() - 2);
    }
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end is kept as it stands; an unknown escape such as `\x` keeps
        // both characters (see the default case).
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 'b':
                out += QLatin1Char('\b');
                break;
            case 's':
                out += QLatin1Char(' ');
                break;
            case '"':
            case '\'':
            case '\\':
                out += next;
                break;
            default:
                out += QLatin1Char('\\');
                out += next;
        }
    }
    return out;
}

// A function-local static, created on first use and shared by every call in the process; nothing
// here locks it.
OptionFileChoice& fileChoiceOfProcess() {
    static OptionFileChoice choice;
    return choice;
}

std::vector<std::pair<QString, std::optional<QString>>>& commandLine() {
    static std::vector<std::pair<QString, std::optional<QString>>> options;
    return options;
}

}  // namespace

class OptionFileReader {
public:
    OptionFileReader(ClientOptions& into, QString suffix)
        : options_(into), suffix_(std::move(suffix)) {}

    // Past the depth limit, or for a path that is not a regular file, the file is skipped
    // silently, as is a file that fails to open.
    void readFile(const QString& path, int depth) {
        const QFileInfo info(path);
        if (depth > kMaxIncludeDepth || !info.isFile()) {
            return;
        }
        // A world-writable file is dropped whole, together with everything it would include.
        if (info.permissions() & QFileDevice::WriteOther) {
            options_.warnings_
                << QStringLiteral("World-writable config file '%1' is ignored").arg(path);
            return;
        }
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            readText(QString::fromUtf8(file.readAll()), path, depth);
        }
    }

    // The name is rebuilt as "name=" when a value was given, so set() applies the same prefix and
    // '=' rules. The value itself is passed literally and is not unquoted.
    void readCommandLine() {
        for (const auto& [name, value] : commandLine()) {
            set(value ? name + QLatin1Char('=') : name, QString::fromLatin1(kCommandLine),
                /*literal=*/true, value.value_or(QString()));
        }
    }

    void readText(QStringView text, const QString& path, int depth) {
        // Each file, including each included file, starts outside any group. Lines before the
        // first header are therefore ignored, and an included file's groups do not carry back into
        // the file that included it.
        bool inLoginGroup = false;
        for (QStringView line : text.split(QLatin1Char('\n'))) {
            // Trimming also drops the '\r' left by CRLF line ends.
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
                line.startsWith(QLatin1Char(';'))) {
                continue;
            }
            // Directives are obeyed whatever group they stand in, and they are not cut at '#'.
            if (line.startsWith(QLatin1Char('!'))) {
                include(line, path, depth);
                continue;
            }
            if (line.startsWith(QLatin1Char('['))) {
                const qsizetype end = line.indexOf(QLatin1Char(']'));
                // A header without ']' gives end < 0, and "[]" gives an empty name; neither counts
                // as a login group.
                inLoginGroup =
                    end > 0 && isLoginOptionGroup(line.mid(1, end - 1).trimmed(), suffix_);
                continue;
            }
            if (inLoginGroup) {
                set(withoutEndComment(line), path);
            }
        }
    }

private:
    // A line of a file, or (`literal`) an option of the command line whose value is taken as it
    // stands.
    void set(QStringView line, const QString& path, bool literal = false,
             const QString& literalValue = QString()) {
        // Only the first '=' separates the name, so the value may itself contain '='.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const OptionName name = optionName(equals < 0 ? line : line.left(equals));
        // Lines such as "=x", "loose-" or "skip-" leave no name and are ignored.
        if (name.key.isEmpty()) {
            return;
        }
        OptionSetting setting;
        setting.file = path;
        // `skip-x` and `disable-x` force "0" whatever value follows them, and bare `enable-x`
        // gives "1". By contrast, `enable-x=0` falls through and keeps "0".
        if (name.impliedValue && (equals < 0 || *name.impliedValue == QLatin1String("0"))) {
            setting.value = *name.impliedValue;  // `enable-x=0` keeps its own value
        } else if (equals < 0) {
            setting.bare = true;
        } else {
            setting.value = literal ? literalValue : optionValue(line.mid(equals + 1));
        }
        // insert() replaces any earlier setting of the same key, so the last source is the one
        // recorded in `file`.
        options_.settings_.insert(name.key, setting);
    }

    // `!include FILE` and `!includedir DIR` (its files ending in ".cnf", by name), read where
    // they stand; a relative name is taken from the including file's folder.
    void include(QStringView directive, const QString& from, int depth) {
        // The argument starts `length` characters in, which is 11 for "!includedir" and 8 for
        // "!include".
        const auto target = [&](qsizetype length) {
            const QString name = directive.mid(length).trimmed().toString();
            return QFileInfo(name).isAbsolute() ? name : QFileInfo(from).dir().filePath(name);
        };
        // "!includedir" must be tested first, because "!include" is a prefix of it. Any other '!'
        // line is ignored.
        if (directive.startsWith(QLatin1String("!includedir"))) {
            const QDir dir(target(11));
            // Files are read in name order and are limited to readable regular files matching
            // *.cnf. Each one is one level deeper.
            for (const QString& name : dir.entryList({QStringLiteral("*.cnf")},
                                                     QDir::Files | QDir::Readable, QDir::Name)) {
                readFile(dir.filePath(name), depth + 1);
            }
        } else if (directive.startsWith(QLatin1String("!include"))) {
            readFile(target(8), depth + 1);
        }
    }

    ClientOptions& options_;
    QString suffix_;
};

QString OptionSetting::describe(const QString& name) const {
    QString text = bare ? name : name + QLatin1Char('=') + value;
    if (!file.isEmpty()) {
        text += QStringLiteral(" (") + file + QLatin1Char(')');
    }
    return text;
}

bool isLoginOptionGroup(QStringView group, const QString& suffix) {
    static const QStringList groups{QStringLiteral("client"), QStringLiteral("client-server"),
                                    QStringLiteral("client-mariadb"),
                                    QString::fromLatin1(kOptionGroup)};
    for (const QString& name : groups) {
        // Matching is exact and case-sensitive. The suffixed name is tried only when a suffix is
        // set, so "client" plus "-x" matches "[client-x]".
        if (group == name || (!suffix.isEmpty() && group == name + suffix)) {
            return true;
        }
    }
    return false;
}

QStringList standardOptionFiles() {
    QStringList candidates{QStringLiteral("/etc/my.cnf"), QStringLiteral("/etc/mysql/my.cnf")};
    // The clients read MYSQL_HOME only when MARIADB_HOME is not set.
    QString home = qEnvironmentVariable("MARIADB_HOME");
    // MARIADB_HOME set to an empty value still blocks MYSQL_HOME, and then no home file is added.
    if (!qEnvironmentVariableIsSet("MARIADB_HOME")) {
        home = qEnvironmentVariable("MYSQL_HOME");
    }
    if (!home.isEmpty()) {
        candidates << home + QStringLiteral("/my.cnf");
    }
    const QString userHome = qEnvironmentVariable("HOME");
    if (!userHome.isEmpty()) {
        candidates << userHome + QStringLiteral("/.my.cnf");
    }
    QStringList files;
    for (const QString& candidate : candidates) {
        // Missing files and repeated paths are dropped, while the first occurrence keeps its
        // place.
        if (QFileInfo(candidate).isFile() && !files.contains(candidate)) {
            files << candidate;
        }
    }
    return files;
}

ClientOptions ClientOptions::fromFiles(const QStringList& files, const QString& groupSuffix) {
    ClientOptions options;
    OptionFileReader reader(options, groupSuffix);
    for (const QString& file : files) {
        // Every listed file starts at depth 0, and the command line is read after all of them.
        reader.readFile(file, 0);
    }
    reader.readCommandLine();
    return options;
}

ClientOptions ClientOptions::fromText(QStringView text, const QString& file) {
    ClientOptions options;
    // Text read this way uses no group suffix and adds no command-line options.
    OptionFileReader(options, QString()).readText(text, file, 0);
    return options;
}

ClientOptions ClientOptions::current() {
    return fromFiles(chosenFiles(), fileChoice().groupSuffix);
}

QStringList ClientOptions::chosenFiles() {
    const OptionFileChoice& choice = fileChoice();
    // `noDefaults` beats `defaultsFile`, which beats the standard files plus the extra one. The
    // extra file is appended unchecked; readFile() later skips it if it does not exist.
    if (choice.noDefaults) {
        return {};
    }
    if (!choice.defaultsFile.isEmpty()) {
        return {choice.defaultsFile};
    }
    QStringList files = standardOptionFiles();
    if (!choice.extraFile.isEmpty()) {
        files << choice.extraFile;
    }
    return files;
}

void ClientOptions::setFileChoice(OptionFileChoice choice) {
    fileChoiceOfProcess() = std::move(choice);
}

const OptionFileChoice& ClientOptions::fileChoice() {
    return fileChoiceOfProcess();
}

void ClientOptions::setCommandLine(
    std::vector<std::pair<QString, std::optional<QString>>> options) {
    commandLine() = std::move(options);
}

std::optional<OptionSetting> ClientOptions::setting(QStringView name) const {
    // The queried name is normalised like a stored one, so asking for "skip_ssl" finds key "ssl";
    // any implied value of the query is ignored.
    const auto found = settings_.constFind(optionName(name).key);
    if (found == settings_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

QString ClientOptions::value(QStringView name) const {
    const std::optional<OptionSetting> found = setting(name);
    return found ? found->value : QString();
}

std::optional<bool> ClientOptions::flag(QStringView name) const {
    const std::optional<OptionSetting> found = setting(name);
    if (!found) {
        return std::nullopt;
    }
    const QString text = found->value.trimmed().toLower();
    // A value-less "x=" gives an empty text, which is not in the off list, so the switch counts as
    // on.
    return found->bare || !(text == QLatin1String("0") || text == QLatin1String("off") ||
                            text == QLatin1String("false"));
}

}  // namespace fs::db
