#include "core/results/ResultsModel.h"

#include <algorithm>

namespace fs {

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {
    publishTimer_.setSingleShot(true);
    publishTimer_.setInterval(kPublishIntervalMs);
    connect(&publishTimer_, &QTimer::timeout, this, &ResultsModel::publish);
    sincePublish_.start();
}

void ResultsModel::columnsReset() {
    beginResetModel();
    published_ = rowTotal();
    endResetModel();
    Q_EMIT columnsChanged();
}

void ResultsModel::clearColumns() {
    columns_.clear();
    columnsReset();
}

void ResultsModel::addColumn(const QString& header, int widthTwips) {
    beginInsertColumns(QModelIndex(), columnTotal(), columnTotal());
    columns_.push_back(Column{header, widthTwips});
    endInsertColumns();
    Q_EMIT columnsChanged();
}

void ResultsModel::setColumnWidth(int column, int widthTwips) {
    columns_.at(size_t(column)).widthTwips = widthTwips;
    Q_EMIT columnsChanged();
}

void ResultsModel::appendRow(std::initializer_list<QString> cells) {
    rowStarts_.push_back(cells_.size());
    cells_.insert(cells_.end(), cells.begin(), cells.end());
    rowsAdded();
}

void ResultsModel::appendRow(const QStringList& cells) {
    rowStarts_.push_back(cells_.size());
    cells_.insert(cells_.end(), cells.begin(), cells.end());
    rowsAdded();
}

void ResultsModel::rowsAdded() {
    // A burst of hits is shown in one go; a lone hit shows after at most one interval.
    if (sincePublish_.elapsed() >= publishIntervalMs_) {
        publish();
    } else if (!publishTimer_.isActive()) {
        publishTimer_.start();
    }
}

void ResultsModel::publish() {
    publishTimer_.stop();
    const qsizetype total = rowTotal();
    if (total > published_) {
        beginInsertRows(QModelIndex(), int(published_), int(total - 1));
        published_ = total;
        endInsertRows();
        // A view lays out all its rows again after a batch (about a tenth of a microsecond a
        // row), so a thousand rows add a millisecond to the pause.
        publishIntervalMs_ =
            std::clamp<qint64>(total / 1000, kPublishIntervalMs, kMaxPublishIntervalMs);
        publishTimer_.setInterval(int(publishIntervalMs_));
    }
    sincePublish_.restart();
}

void ResultsModel::clearRows() {
    beginResetModel();
    cells_.clear();
    rowStarts_.clear();
    published_ = 0;
    publishIntervalMs_ = kPublishIntervalMs;
    endResetModel();
}

QString ResultsModel::cell(qsizetype row, int column) const {
    const size_t begin = rowStarts_.at(size_t(row));
    const size_t end =
        size_t(row) + 1 < rowStarts_.size() ? rowStarts_[size_t(row) + 1] : cells_.size();
    const size_t at = begin + size_t(column);
    return column >= 0 && at < end ? cells_[at] : QString();
}

QStringList ResultsModel::row(qsizetype row) const {
    QStringList cells;
    for (int column = 0; column < columnTotal(); ++column) {
        cells << cell(row, column);
    }
    return cells;
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(published_);
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnTotal();
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return QVariant();
    }
    const QString text = cell(index.row(), index.column());
    if (text.size() <= kDisplayLimit) {
        return text;
    }
    // Drawing or measuring a value of megabytes takes seconds at every repaint.
    qsizetype cut = kDisplayLimit;
    if (text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.first(cut) + QChar(0x2026);
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnTotal()) {
        return QVariant();
    }
    return columns_[size_t(section)].header;
}

}  // namespace fs
