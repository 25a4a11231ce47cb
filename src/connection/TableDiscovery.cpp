/*
 * Reads table and column names from the server over a new connection per call, wrapping each
 * driver call in an ErrorReport step whose result decides whether the dependent steps run.
 * listTables refills a table list that begins with kSearchAllTables; listFields refills a field
 * list and stops early when a newer fill has started, since processing events between fields lets
 * another call begin.
 */
#include "connection/TableDiscovery.h"

#include <optional>

#include "connection/SqlText.h"
#include "platform/UiServices.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "shell/ErrorReport.h"
#include "shell/WindowPointer.h"

namespace fs {

QString fieldListingStatement(const QString& table) {
    // LIMIT 0 names every column in table order without transferring a single row.
    return QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) + QStringLiteral(" LIMIT 0");
}

void listTables(TableList& tableList, const DiscoveryContext& context) {
    ErrorReport report(context.ui, context.window, QStringLiteral("MySQL.AddMySQLToCombo"));
    std::optional<db::Connection> connection;
    db::RecordSet tables;
    report.step(100, [&] { connection.emplace(); });
    if (connection) {
        report.step(104, [&] { connection->setCursorLocation(db::CursorLocation::Client); });
    }
    // Chained with &&: once opening fails no query runs, but the list is still cleared and
    // refilled below.
    bool listed = connection && report.step(106, [&] {
        connection->open(BuildConnectionString(context.profile()));
    });
    listed = listed && report.step(108, [&] {
        tables = connection->execute(QStringLiteral("SHOW TABLES;"));
    });
    // Runs whether or not listing worked, so a failed connection leaves only the search-all entry
    // to choose.
    report.step(110, [&] { tableList.clearTables(); });
    report.step(112, [&] { tableList.addTable(kSearchAllTables); });
    if (listed) {
        const qint64 count = tables.recordCount();
        // Bounded by both the reported count and eof, so the loop stops at the last row delivered;
        // each row adds one name per field.
        for (qint64 row = 1; row <= count && !tables.eof(); ++row) {
            context.ui.processEvents();
            const int fields = tables.fieldCount();
            for (int field = 0; field < fields; ++field) {
                report.step(120, [&] { tableList.addTable(tables.field(field).text.toString()); });
            }
            // A failed moveNext ends the listing; the names already added stay.
            if (!report.step(124, [&] { tables.moveNext(); })) {
                break;
            }
        }
    }
    report.step(128, [&] { tables.close(); });
    if (connection) {
        report.step(130, [&] { connection->close(); });
    }
    if (tableList.tableCount() > 0) {
        report.step(134, [&] { tableList.chooseTable(0); });
    }
}

void listFields(const QString& table, FieldList& fieldList, WindowPointer& pointer,
                const DiscoveryContext& context) {
    ErrorReport report(context.ui, context.window, QStringLiteral("MySQL.ListFields"));
    // Taken before any event processing, so a later call's startFill makes this call's
    // isNewestFill false.
    const quint64 ticket = fieldList.startFill();
    std::optional<db::Connection> connection;
    db::RecordSet fields;
    report.step(100, [&] { connection.emplace(); });
    report.step(104, [&] { pointer.set(MousePointer::Hourglass); });
    if (connection) {
        report.step(106, [&] { connection->setCommandTimeout(5000); });
        report.step(108, [&] { connection->setConnectionTimeout(5000); });
        report.step(110, [&] { connection->setMode(db::ConnectMode::ReadWrite); });
    }
    bool opened = connection && report.step(112, [&] {
        connection->open(BuildConnectionString(context.profile()));
    });
    opened = opened && report.step(114, [&] {
        fields.open(fieldListingStatement(table), *connection, db::CursorType::Static,
                    db::LockType::Optimistic);
    });
    // Cleared even when the open failed, so the list never keeps the columns of a table chosen
    // earlier.
    report.step(116, [&] { fieldList.clearFields(); });
    if (opened) {
        const int count = fields.fieldCount();
        for (int index = 0; index < count; ++index) {
            context.ui.processEvents();
            if (!fieldList.isNewestFill(ticket)) {
                break;  // a newer fill has listed its own table
            }
            report.step(122, [&] { fieldList.addField(fields.fieldName(index)); });
        }
    }
    // The default pointer comes back on every path, including the break for a newer fill.
    report.step(128, [&] { pointer.set(MousePointer::Default); });
}

}  // namespace fs
