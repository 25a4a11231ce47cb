/*
 * Parses an ODBC-style connection string into ConnectionAttributes. forEachPair splits the text
 * into key/value pairs and undoes the brace quoting; readConnectionString maps the keys it knows
 * onto fields and ignores the rest. When a key appears twice, the later value overwrites the
 * earlier one. After the scan it checks the driver, the protocol and the port, and throws Error
 * with an SQLSTATE when one of them is refused.
 */
#include "core/db/ConnectionAttributes.h"

#include <functional>

#include "core/db/Error.h"

namespace fs::db {
namespace {

// Calls `visit(key, value, braced)` for every pair of the string, in order.
void forEachPair(const QString& text,
                 const std::function<void(const QString&, const QString&, bool)>& visit) {
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype equals = text.indexOf(QLatin1Char('='), pos);
        // Text after the last '=' that forms no pair is dropped, so "A=1;junk" yields only A.
        if (equals < 0) {
            return;
        }
        const QString key = text.mid(pos, equals - pos).trimmed();
        qsizetype next = equals + 1;
        // Only spaces are skipped, so "PWD= {x}" still counts as braced.
        while (next < size && text[next] == QLatin1Char(' ')) {
            ++next;
        }
        QString value;
        const bool braced = next < size && text[next] == QLatin1Char('{');
        if (braced) {
            ++next;
            while (next < size) {
                const QChar c = text[next];
                if (c == QLatin1Char('}')) {
                    // Inside braces a doubled closing brace is a literal one: "{a}}b}" gives
                    // "a}b".
                    if (next + 1 < size && text[next + 1] == QLatin1Char('}')) {
                        value += c;  // "}}" is one '}'
                        next += 2;
                        continue;
                    }
                    ++next;
                    break;
                }
                value += c;
                ++next;
            }
            // Anything between the closing brace and the next ';' is discarded, so "PWD={x} y;"
            // gives "x".
            const qsizetype semicolon = text.indexOf(QLatin1Char(';'), next);
            next = semicolon < 0 ? size : semicolon + 1;
        } else {
            // An unbraced value runs from just after '=' to the next ';' or the end of the text;
            // its blanks are trimmed by the caller.
            const qsizetype semicolon = text.indexOf(QLatin1Char(';'), equals + 1);
            const qsizetype end = semicolon < 0 ? size : semicolon;
            value = text.mid(equals + 1, end - equals - 1);
            next = end + 1;
        }
        visit(key, value, braced);
        pos = next;
    }
}

}  // namespace

ConnectionAttributes readConnectionString(const QString& connectionString) {
    ConnectionAttributes attributes;
    QString driver;
    QString port;
    forEachPair(connectionString, [&](const QString& key, const QString& raw, bool braced) {
        // A braced value keeps its blanks exactly, because the braces are how a value with leading
        // or trailing blanks is written.
        const QString value = braced ? raw : raw.trimmed();
        auto is = [&](const char* name) {
            return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        if (is("DRIVER")) {
            driver = value;
        } else if (is("SERVER")) {
            attributes.server = value;
        } else if (is("USER") || is("UID")) {
            attributes.user = value;
        } else if (is("PASSWORD") || is("PWD")) {
            attributes.password = value;
        } else if (is("DATABASE")) {
            attributes.database = value;
        } else if (is("PORT")) {
            port = value;
        } else if (is("SOCKET")) {
            attributes.socket = value;
        } else if (is("PROTOCOL")) {
            // The protocol is upper-cased, so "tcp" passes the check below as "TCP".
            attributes.protocol = value.toUpper();
        }
    });
    // The comparison is exact and case-sensitive; a string with no DRIVER key leaves it empty, so
    // it is refused with IM002.
    if (driver != QLatin1String(kDriverName)) {
        throw Error(QStringLiteral("Data source name not found and no default driver specified: "
                                   "the connection string names the driver '%1' instead of '%2'.")
                        .arg(driver, QLatin1String(kDriverName)),
                    QStringLiteral("IM002"));
    }
    // An empty protocol is allowed and leaves the choice to the server name.
    if (!attributes.protocol.isEmpty() && attributes.protocol != QLatin1String("TCP") &&
        attributes.protocol != QLatin1String("SOCKET")) {
        throw Error(
            QStringLiteral("The protocol '%1' is neither TCP nor SOCKET.").arg(attributes.protocol),
            QStringLiteral("HY024"));
    }
    if (!port.isEmpty()) {
        bool ok = false;
        // "3306" gives 3306; "0", "70000" and non-numbers are refused, and an absent port leaves
        // 0.
        const uint number = port.toUInt(&ok);
        if (!ok || number == 0 || number > 65535) {
            throw Error(
                QStringLiteral("The port '%1' is not a port number (1 to 65535).").arg(port),
                QStringLiteral("HY024"));
        }
        attributes.port = number;
    }
    return attributes;
}

}  // namespace fs::db
