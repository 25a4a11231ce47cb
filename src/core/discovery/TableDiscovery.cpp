/*
 * Fills the table chooser and the field list from the server. Each operation runs as named report
 * steps, so a failure is reported against its step while the steps after it still run. Each opens
 * its own connection from context.profile() at that moment. A failed open or listing skips reading
 * rows, but clearing, the headings, closing and the pointer reset always happen.
 */
#include "core/discovery/TableDiscovery.h"

#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/db/SqlText.h"
#include "core/discovery/DiscoverySteps.h"

namespace fs {

// Example: the table a`b gives SELECT * FROM `a``b` LIMIT 0.
QString fieldListingStatement(const QString& table) {
    // LIMIT 0 names every column in table order without transferring a single row.
    return QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) + QStringLiteral(" LIMIT 0");
}

void listTables(TableList& tableList, const DiscoveryContext& context) {
    constexpr const auto& steps = kListTablesSteps;
    ErrorReport report(context.report, steps);
    db::Connection connection;
    db::RecordSet tables;
    // step() returns whether the step succeeded; listed stays false once a step fails, so the
    // listing is not tried after a failed open.
    bool listed = report.step(steps.line("openConnection"),
                              [&] { connection.open(BuildConnectionString(context.profile())); });
    listed = listed && report.step(steps.line("showTables"), [&] {
        tables = connection.execute(QStringLiteral("SHOW TABLES;"));
    });
    // Clearing and the headings run even after a failed listing, leaving the chooser with just its
    // two heading rows.
    report.step(steps.line("clearTables"), [&] { tableList.clearTables(); });
    report.step(steps.line("addHeading"), [&] {
        tableList.addTable(kSearchAllTables);
        tableList.addTable(kSearchAllDatabases);
    });
    if (listed) {
        const qint64 count = tables.recordCount();
        // Bounded by both the record count and eof; every field of a row is added as a table name.
        for (qint64 row = 1; row <= count && !tables.eof(); ++row) {
            context.processEvents();
            const int fields = tables.fieldCount();
            for (int field = 0; field < fields; ++field) {
                report.step(steps.line("addTable"),
                            [&] { tableList.addTable(tables.field(field).text.toString()); });
            }
            // A failed moveNext ends the loop, which would otherwise read the same row again.
            if (!report.step(steps.line("nextTable"), [&] { tables.moveNext(); })) {
                break;
            }
        }
    }
    report.step(steps.line("closeTables"), [&] { tables.close(); });
    report.step(steps.line("closeConnection"), [&] { connection.close(); });
    // The count includes the headings, so row 0 is chosen even when no table was listed.
    if (tableList.tableCount() > 0) {
        report.step(steps.line("chooseFirst"), [&] { tableList.chooseTable(0); });
    }
}

void listFields(const QString& table, FieldList& fieldList, const DiscoveryContext& context) {
    constexpr const auto& steps = kListFieldsSteps;
    ErrorReport report(context.report, steps);
    // Taken first, so any fill started during processEvents below is newer than this one.
    const quint64 ticket = fieldList.startFill();
    db::Connection connection;
    db::RecordSet fields;
    report.step(steps.line("pointer"), [&] { context.setPointer(MousePointer::Hourglass); });
    report.step(steps.line("commandTimeout"), [&] { connection.setCommandTimeout(5000); });
    report.step(steps.line("connectionTimeout"), [&] { connection.setConnectionTimeout(5000); });
    bool opened = report.step(steps.line("openConnection"),
                              [&] { connection.open(BuildConnectionString(context.profile())); });
    opened = opened && report.step(steps.line("openFields"),
                                   [&] { fields.open(fieldListingStatement(table), connection); });
    report.step(steps.line("clearFields"), [&] { fieldList.clearFields(); });
    if (opened) {
        const int count = fields.fieldCount();
        for (int index = 0; index < count; ++index) {
            context.processEvents();
            // Checked right after processEvents, where the user may start another fill; this one
            // stops adding but still resets the pointer.
            if (!fieldList.isNewestFill(ticket)) {
                break;  // a newer fill has listed its own table
            }
            report.step(steps.line("addField"),
                        [&] { fieldList.addField(fields.fieldName(index)); });
        }
    }
    // Runs whatever failed before, so the hourglass does not stay.
    report.step(steps.line("resetPointer"), [&] { context.setPointer(MousePointer::Default); });
}

}  // namespace fs
