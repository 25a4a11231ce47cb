#pragma once

#include <QMetaObject>
#include <QtGlobal>

namespace fs {

class ResultsModel;

// Watches the results list during a long walk over it that lets the window system run between
// rows. Rows leave the list only when it is cleared; once that has happened the rows the walk
// started with are gone for good, even if a search has appended new ones since.
class RowWatch {
public:
    explicit RowWatch(const ResultsModel& list);
    ~RowWatch();
    RowWatch(const RowWatch&) = delete;
    RowWatch& operator=(const RowWatch&) = delete;

    // The number of rows when the walk started; rows appended later are not part of the walk.
    qsizetype rows() const { return rows_; }
    // The number of columns when the walk started.
    int columns() const { return columns_; }
    // True while `row` of the walk still holds the text it held when the walk started.
    bool readable(qsizetype row) const;

private:
    const ResultsModel& list_;
    const qsizetype rows_;
    const int columns_;
    bool lost_ = false;
    QMetaObject::Connection reset_;
};

}  // namespace fs
