#include "core/discovery/DatabaseScope.h"

namespace fs {

QStringList searchableDatabases(const QStringList& listed, const QString& loginDatabase) {
    // Names as the server spells them: on a case-sensitive file system MYSQL is a user's own.
    static const QStringList catalogues = {
        QStringLiteral("information_schema"),
        QStringLiteral("performance_schema"),
        QStringLiteral("mysql"),
        QStringLiteral("sys"),
    };
    QStringList searched;
    for (const QString& name : listed) {
        if (!catalogues.contains(name) || name == loginDatabase) {
            searched << name;
        }
    }
    return searched;
}

}  // namespace fs
