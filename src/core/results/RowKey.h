#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

#include "core/db/SqlText.h"

namespace fs {

// How the rows of one table are named in a statement that finds them again. The names are kept
// as the server sent them, so each statement writes them in the form its reader needs.
struct RowNaming {
    QString database;  // the table's database where the hits name one, else empty
    QString table;
    QStringList columns;             // the columns whose values name a row
    std::vector<LiteralKind> kinds;  // the kind of each column's literals (see columnForLiteral)
    // True when the columns are a primary key or a unique key of NOT NULL columns, so each
    // row's values name that row alone; otherwise other rows may have the same values.
    bool byKey = false;
};

// The row a hit was found in, named by the values of its naming's columns.
struct RowKey {
    quint32 naming = 0;  // the sink's number for the table's RowNaming; 0: the row is not named
    qint64 record = 0;   // the record's number: the hits of one record share its key
    // One SQL literal per column of the naming, each followed by a NUL (no literal holds one);
    // null when the row's values were too long to keep.
    QStringView literals;
    // For a naming by a key, the server's text of each of its columns, valid while the sink's
    // call lasts (no sink keeps it); null otherwise.
    const QStringView* texts = nullptr;
};

}  // namespace fs
