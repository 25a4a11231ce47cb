#include "core/results/ResultsModel.h"

#include <QThread>
#include <algorithm>

namespace fs {
namespace {

// A tree view lays its rows out in items of its own (a model index and flags each) and a row
// shown by a view costs some more for its selection and paint: about 48 bytes a row in all.
constexpr qint64 kViewBytesPerRow = 48;

template <class Texts>
std::vector<QStringView> views(const Texts& texts) {
    return std::vector<QStringView>(texts.begin(), texts.end());
}

}  // namespace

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

void ResultsModel::appendHit(const Hit& hit) {
    hits_.appendHit(hit);
    rowsAdded();
}

void ResultsModel::appendRow(const QStringView* texts, const quint8*, qsizetype count,
                             const RowKey& key) {
    hits_.appendRow(texts, count, key);
    rowsAdded();
}

void ResultsModel::appendRow(std::initializer_list<QString> cells) {
    const std::vector<QStringView> texts = views(cells);
    appendRow(texts.data(), nullptr, qsizetype(texts.size()), RowKey());
}

void ResultsModel::appendRow(const QStringList& cells) {
    const std::vector<QStringView> texts = views(cells);
    appendRow(texts.data(), nullptr, qsizetype(texts.size()), RowKey());
}

qint64 ResultsModel::bytesHeld() const {
    return hits_.bytesHeld() + qint64(rowTotal()) * kViewBytesPerRow;
}

bool ResultsModel::onOwnThread() const {
    return QThread::currentThread() == thread();
}

void ResultsModel::rowsAdded() {
    if (!onOwnThread()) {
        return;
    }
    // A burst of hits is shown in one go; a lone hit shows after at most one interval.
    if (sincePublish_.elapsed() >= publishIntervalMs_) {
        publish();
    } else if (!publishTimer_.isActive()) {
        publishTimer_.start();
    }
}

void ResultsModel::publish() {
    if (!onOwnThread()) {
        return;
    }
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
    hits_.clear();
    published_ = 0;
    publishIntervalMs_ = kPublishIntervalMs;
    endResetModel();
}

QString ResultsModel::cell(qsizetype row, int column) const {
    if (row < 0 || row >= rowTotal()) {
        return QString();
    }
    CellBuffer buffer;
    return hits_.cell(row, column, buffer).toString();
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
    CellBuffer buffer;
    const QStringView text = hits_.cell(index.row(), index.column(), buffer);
    if (text.size() <= kDisplayLimit) {
        return text.toString();
    }
    // Drawing or measuring a value of megabytes takes seconds at every repaint.
    qsizetype cut = kDisplayLimit;
    if (text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.first(cut).toString() + QChar(0x2026);
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnTotal()) {
        return QVariant();
    }
    return columns_[size_t(section)].header;
}

}  // namespace fs
