#pragma once

#include <QString>

#include "core/db/Connection.h"
#include "core/db/RecordSet.h"

// The server's own counts of what it did, from SHOW GLOBAL STATUS: the bytes it sent to all its
// clients and the statements they sent it. Reading them is one login and one statement, whose
// share `overhead()` measures so it can be taken off.
struct ServerCounters {
    qint64 bytesSent = 0;
    qint64 statements = 0;

    static ServerCounters read(const QString& connectionString) {
        fs::db::Connection connection;
        connection.open(connectionString);
        fs::db::RecordSet rows = connection.execute(QStringLiteral(
            "SHOW GLOBAL STATUS WHERE Variable_name IN ('Bytes_sent', 'Questions')"));
        ServerCounters counters;
        for (; !rows.eof(); rows.moveNext()) {
            const qint64 value = rows.field(1).text.toLongLong();
            if (rows.field(0).text == QLatin1String("Bytes_sent")) {
                counters.bytesSent = value;
            } else {
                counters.statements = value;
            }
        }
        return counters;
    }

    // What reading the counters adds to them.
    static ServerCounters overhead(const QString& connectionString) {
        const ServerCounters first = read(connectionString);
        return read(connectionString) - first;
    }

    ServerCounters operator-(const ServerCounters& other) const {
        return {bytesSent - other.bytesSent, statements - other.statements};
    }
};
