#include "core/db/SqlText.h"

namespace fs {

QString quoteIdentifier(const QString& name) {
    QString quoted;
    quoted.reserve(name.size() + 2);
    quoted += QLatin1Char('`');
    for (const QChar c : name) {
        quoted += c;
        if (c == QLatin1Char('`')) {
            quoted += c;
        }
    }
    quoted += QLatin1Char('`');
    return quoted;
}

}  // namespace fs
