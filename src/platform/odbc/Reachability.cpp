#include "platform/odbc/Reachability.h"

#include <QTcpSocket>

#include "platform/odbc/OdbcError.h"

namespace fs::odbc {

QString connectionAttribute(const QString& connectionString, const QString& name) {
    qsizetype pos = 0;
    const qsizetype size = connectionString.size();
    while (pos < size) {
        const qsizetype equals = connectionString.indexOf(QLatin1Char('='), pos);
        if (equals < 0) {
            break;
        }
        const QString key = connectionString.mid(pos, equals - pos).trimmed();
        QString value;
        qsizetype next = equals + 1;
        if (next < size && connectionString.at(next) == QLatin1Char('{')) {
            // A braced value runs to the first single '}'; a doubled '}}' stands for one brace.
            ++next;
            while (next < size) {
                const QChar c = connectionString.at(next);
                if (c == QLatin1Char('}')) {
                    if (next + 1 < size && connectionString.at(next + 1) == QLatin1Char('}')) {
                        value += c;
                        next += 2;
                        continue;
                    }
                    ++next;
                    break;
                }
                value += c;
                ++next;
            }
            const qsizetype semicolon = connectionString.indexOf(QLatin1Char(';'), next);
            next = semicolon < 0 ? size : semicolon + 1;
        } else {
            const qsizetype semicolon = connectionString.indexOf(QLatin1Char(';'), next);
            const qsizetype end = semicolon < 0 ? size : semicolon;
            value = connectionString.mid(next, end - next);
            next = end + 1;
        }
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
        pos = next;
    }
    return QString();
}

void ensureServerAnswers(const QString& connectionString, int timeoutSeconds) {
    const QString server =
        connectionAttribute(connectionString, QStringLiteral("SERVER")).trimmed();
    // "localhost" and an empty server mean the local socket, which never hangs.
    if (server.isEmpty() || server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return;
    }
    const QString portText =
        connectionAttribute(connectionString, QStringLiteral("PORT")).trimmed();
    bool ok = true;
    const int port = portText.isEmpty() ? 3306 : portText.toInt(&ok);
    if (!ok || port <= 0 || port > 65535 || timeoutSeconds <= 0) {
        return;
    }
    QTcpSocket socket;
    socket.connectToHost(server, quint16(port));
    const int timeoutMs = timeoutSeconds > 2'000'000 ? 2'000'000'000 : timeoutSeconds * 1000;
    if (socket.waitForConnected(timeoutMs)) {
        socket.abort();
        return;
    }
    if (socket.error() == QAbstractSocket::SocketTimeoutError) {
        throw Error(QStringLiteral("Can't connect to server on '%1' (no answer within %2 s)")
                        .arg(server)
                        .arg(timeoutSeconds),
                    QStringLiteral("HYT00"));
    }
}

}  // namespace fs::odbc
