#include "core/db/OptionFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <memory>
#include <mutex>
#include <vector>

namespace fs::db {

QStringList standardOptionFiles() {
    QStringList candidates{QStringLiteral("/etc/my.cnf"), QStringLiteral("/etc/mysql/my.cnf")};
    // The library reads MYSQL_HOME only when MARIADB_HOME is not set.
    QString home = qEnvironmentVariable("MARIADB_HOME");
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
        const QFileInfo info(candidate);
        if (info.isFile() && info.isReadable() && !files.contains(candidate)) {
            files << candidate;
        }
    }
    return files;
}

QString loginOptionText(const QStringList& files) {
    QString text = QStringLiteral("# Written by Fieldsifter for its logins.\n");
    for (const QString& file : files) {
        // The library takes the rest of the line as the name, blanks included.
        text += QStringLiteral("!include ") + file + QLatin1Char('\n');
    }
    // Read last, so it wins over every group of the files above. Host, port, socket and password
    // are always passed explicitly, so the files cannot change them either.
    text += QStringLiteral(
        "[fieldsifter]\n"
        "user=\n"
        "database=\n"
        "default-character-set=utf8mb4\n");
    return text;
}

QString loginOptionFile() {
    static std::mutex mutex;
    // Every file written stays until the program ends: a login on another thread may be about to
    // read one that has just been superseded.
    static std::vector<std::unique_ptr<QTemporaryFile>> files;
    static QString written;
    const QString text = loginOptionText(standardOptionFiles());
    std::lock_guard lock(mutex);
    if (!files.empty() && text == written) {
        return files.back()->fileName();
    }
    auto fresh = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                  QStringLiteral("/fieldsifter-login-XXXXXX.cnf"));
    if (!fresh->open() || fresh->write(text.toUtf8()) < 0 || !fresh->flush()) {
        return QString();
    }
    fresh->close();
    files.push_back(std::move(fresh));
    written = text;
    return files.back()->fileName();
}

}  // namespace fs::db
