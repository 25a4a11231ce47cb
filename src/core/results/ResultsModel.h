#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <initializer_list>
#include <vector>

#include "core/results/HitSink.h"
#include "core/results/HitStore.h"

namespace fs {

// The rows of the results list. Searches append rows one hit at a time, possibly millions, while
// the window keeps processing events; telling the view about every row would make it lay out all
// rows again each time. So a row is stored at once and readable through `cell` at once, while
// views hear about new rows in batches. A view's work for a batch grows with the rows it holds,
// so the pause between batches grows with it: the views never take more than about a tenth of
// the time, however long the list gets. Rows are kept compact (HitStore): a "not containing"
// search can list millions of hits.
class ResultsModel : public QAbstractTableModel, public HitSink {
    Q_OBJECT

public:
    static constexpr int kPublishIntervalMs = 50;
    static constexpr int kMaxPublishIntervalMs = 2000;
    // Views show (and offer as tooltip) a longer cell cut to this many characters plus an
    // ellipsis; `cell`, the copy and the saves always have the whole value.
    static constexpr qsizetype kDisplayLimit = 1000;

    struct Column {
        QString header;
        int widthTwips = kDefaultWidthTwips;
    };

    explicit ResultsModel(QObject* parent = nullptr);

    // Column headers. Rows keep their cells when the headers change.
    void clearColumns() override;
    void addColumn(const QString& header, int widthTwips = kDefaultWidthTwips) override;
    void setColumnWidth(int column, int widthTwips);
    const std::vector<Column>& columns() const { return columns_; }
    int columnTotal() const { return int(columns_.size()); }

    // Rows: the first cell is the row's own text, the others its sub-items.
    void appendHit(const Hit& hit) override;
    void appendRow(const QStringView* texts, const quint8* nulls, qsizetype count,
                   const RowKey& key) override;
    quint32 addNaming(const RowNaming& naming) override { return hits_.addNaming(naming); }
    void appendRow(std::initializer_list<QString> cells);
    void appendRow(const QStringList& cells);
    void clearRows();
    qsizetype rowTotal() const { return hits_.rows(); }
    // A cell's text; a sub-item never set reads as empty text.
    QString cell(qsizetype row, int column) const;
    QStringList row(qsizetype row) const;
    // A cell's text without a copy, valid until `buffer` is used again or the rows change.
    QStringView cellText(qsizetype row, int column, CellBuffer& buffer) const {
        return hits_.cell(row, column, buffer);
    }
    qsizetype cellSize(qsizetype row, int column) const { return hits_.cellSize(row, column); }
    const HitStore& hits() const { return hits_; }
    // The rows' memory, with what a view keeps of its own for each row it shows.
    qint64 bytesHeld() const override;

    // Tells the views about every row stored so far.
    void publish() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void columnsChanged();

private:
    // Views live on the model's thread; a model filled on another (the command line's search
    // keeps its hits so) has none to tell, and its timer cannot run there.
    bool onOwnThread() const;
    void rowsAdded();
    void columnsReset();

    std::vector<Column> columns_;
    HitStore hits_;
    qsizetype published_ = 0;
    QTimer publishTimer_;
    QElapsedTimer sincePublish_;
    qint64 publishIntervalMs_ = kPublishIntervalMs;
};

}  // namespace fs
