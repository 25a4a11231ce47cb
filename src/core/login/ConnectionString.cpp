/*
 * Turns a login profile into the ODBC connection string. Each value goes through
 * connectionStringValue, which leaves it as it is unless it holds a separator or a brace, or
 * starts or ends with a blank. BuildConnectionString then joins the fixed keys in a fixed order
 * and appends the socket and protocol pairs only when they are set.
 */
#include "core/login/ConnectionString.h"

namespace fs {

QString connectionStringValue(const QString& value) {
    // The driver trims blanks around a plain value; only braces keep them.
    const bool edgeBlank = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    if (!edgeBlank && !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
        !value.contains(QLatin1Char('}'))) {
        return value;
    }
    // Only '}' is doubled, because inside braces only a closing brace could end the value: "a;b"
    // becomes "{a;b}", and "x}y" becomes "{x}}y}".
    QString braced = value;
    braced.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + braced + QLatin1Char('}');
}

QString BuildConnectionString(const ConnectionProfile& profile) {
    QString extra;
    // The optional pairs follow PORT, each closed by its own ';'. An empty socket or protocol adds
    // nothing and leaves the choice to the driver.
    if (!profile.socket.isEmpty()) {
        extra += QStringLiteral("SOCKET=") + connectionStringValue(profile.socket) + u';';
    }
    if (!profile.protocol.isEmpty()) {
        extra += QStringLiteral("PROTOCOL=") + connectionStringValue(profile.protocol) + u';';
    }
    return QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};") + QStringLiteral("SERVER=") +
           connectionStringValue(profile.server) + QStringLiteral(";USER=") +
           connectionStringValue(profile.user) + QStringLiteral(";PASSWORD=") +
           connectionStringValue(profile.password) + QStringLiteral(";DATABASE=") +
           connectionStringValue(profile.database) + QStringLiteral(";PORT=") +
           connectionStringValue(profile.port) + QLatin1Char(';') + extra;
}

}  // namespace fs
