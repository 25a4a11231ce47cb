#pragma once

#include <QString>
#include <functional>

#include "connection/ConnectionString.h"

class QComboBox;
class QTreeWidget;
class QWidget;

namespace fs {

class UiServices;
class WindowPointer;

// What the discovery operations need around them: where to report, and the login to use.
struct DiscoveryContext {
    UiServices& ui;
    QWidget* window;
    std::function<ConnectionProfile()> profile;
};

// The texts that head the table chooser.
inline const QString kSearchAllTables = QStringLiteral("Search all tables");

// Refills the table chooser with "Search all tables" and the database's tables, in the server's
// order, and selects row 0.
void AddMySQLToCombo(QComboBox& combo, const DiscoveryContext& context);

// Refills the field list with the columns of `table`, in table order, all ticked, without
// fetching any of its rows. The hourglass shows while it runs.
void ListFields(const QString& table, QTreeWidget& fieldList, WindowPointer& pointer,
                const DiscoveryContext& context);

// The statement that names a table's columns.
QString fieldListingStatement(const QString& table);

}  // namespace fs
