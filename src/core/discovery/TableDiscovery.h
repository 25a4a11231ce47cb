#pragma once

#include <QString>
#include <functional>

#include "core/feedback/MousePointer.h"
#include "core/login/ConnectionString.h"
#include "core/report/ErrorReport.h"

namespace fs {

// What the discovery operations need around them: where failures go, the front end's event
// processing between rows, its pointer, and the login to use at the moment of connecting.
struct DiscoveryContext {
    ReportSink report;
    std::function<void()> processEvents;
    std::function<void(MousePointer)> setPointer;
    std::function<ConnectionProfile()> profile;
};

// The texts that head the table chooser, in its first rows; the tables follow. The headings are
// known by their rows: a table may bear a heading's name.
inline const QString kSearchAllTables = QStringLiteral("Search all tables");
inline const QString kSearchAllDatabases = QStringLiteral("Search all databases");
inline constexpr int kAllTablesRow = 0;
inline constexpr int kAllDatabasesRow = 1;
inline constexpr int kFirstTableRow = 2;

// The table chooser that listTables fills.
class TableList {
public:
    virtual ~TableList() = default;
    virtual void clearTables() = 0;
    virtual void addTable(const QString& name) = 0;
    virtual int tableCount() const = 0;
    // Chooses an entry as the user does: what follows a choice happens even for the current one.
    virtual void chooseTable(int row) = 0;
};

// The field list that listFields fills; every field it adds is ticked.
class FieldList {
public:
    virtual ~FieldList() = default;
    virtual void clearFields() = 0;
    virtual void addField(const QString& name) = 0;

    // A fill processes events while it adds, so the user may choose another table meanwhile:
    // each fill takes a ticket, and only the newest one goes on adding.
    quint64 startFill() { return ++fills_; }
    bool isNewestFill(quint64 ticket) const { return ticket == fills_; }

private:
    quint64 fills_ = 0;
};

// Refills the table chooser with the headings and the database's tables, in the server's order,
// and chooses row 0.
void listTables(TableList& tables, const DiscoveryContext& context);

// Refills the field list with the columns of `table`, in table order, all ticked, without
// fetching any of its rows. The hourglass shows while it runs.
void listFields(const QString& table, FieldList& fieldList, const DiscoveryContext& context);

// The statement that names a table's columns.
QString fieldListingStatement(const QString& table);

}  // namespace fs
