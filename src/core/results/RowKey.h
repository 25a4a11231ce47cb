#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace fs {

// How the rows of one table are named in a statement that finds them again.
struct RowNaming {
    QString table;        // quoted, after its quoted database where the hits name one
    QStringList columns;  // the quoted columns whose values name a row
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
};

}  // namespace fs
