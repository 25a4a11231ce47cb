#include "core/results/RowWatch.h"

#include "core/results/ResultsModel.h"

namespace fs {

RowWatch::RowWatch(const ResultsModel& list)
    : list_(list), rows_(list.rowTotal()), columns_(list.columnTotal()) {
    // A reset also follows a change of column headers, which keeps the rows.
    reset_ = QObject::connect(&list, &QAbstractItemModel::modelReset, [this] {
        if (list_.rowTotal() < rows_) {
            lost_ = true;
        }
    });
}

RowWatch::~RowWatch() {
    QObject::disconnect(reset_);
}

bool RowWatch::readable(qsizetype row) const {
    return !lost_ && row >= 0 && row < rows_ && row < list_.rowTotal();
}

}  // namespace fs
