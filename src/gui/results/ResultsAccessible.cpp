#include "gui/results/ResultsAccessible.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>

#include "gui/results/ResultsView.h"

namespace fs {
namespace {

QAccessibleInterface* createResultsAccessible(const QString& key, QObject* object) {
    Q_UNUSED(key);
    if (auto* view = qobject_cast<ResultsView*>(object)) {
        return new ResultsAccessible(view);
    }
    return nullptr;
}

// Where `rect` of the view's viewport is on the screen.
QRect onScreen(const QTreeView& view, const QRect& rect) {
    if (!rect.isValid()) {
        return QRect();
    }
    return QRect(view.viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

// One column header of the list.
class HeaderAccessible final : public QAccessibleInterface {
public:
    HeaderAccessible(QTreeView* view, int column) : view_(view), column_(column) {}

    bool isValid() const override {
        return view_ && view_->model() && column_ < view_->model()->columnCount();
    }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text type) const override {
        if (type != QAccessible::Name || !isValid()) {
            return QString();
        }
        return view_->model()->headerData(column_, Qt::Horizontal).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return QRect();
        }
        QHeaderView* header = view_->header();
        const QRect section(header->sectionViewportPosition(column_), 0,
                            header->sectionSize(column_), header->height());
        return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override { return QAccessible::State(); }

private:
    QPointer<QTreeView> view_;
    int column_;
};

// One cell of the list, read from the model whenever it is asked for.
class CellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    CellAccessible(QTreeView* view, int row, int column)
        : view_(view), row_(row), column_(column) {}

    bool isValid() const override {
        return view_ && view_->model() && row_ < view_->model()->rowCount() &&
               column_ < view_->model()->columnCount();
    }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return table(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text type) const override {
        if (!isValid() || (type != QAccessible::Name && type != QAccessible::Value)) {
            return QString();
        }
        return index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return isValid() ? onScreen(*view_, view_->visualRect(index())) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = isSelected();
        const QModelIndex current = view_->currentIndex();
        state.focused = view_->hasFocus() && current.row() == row_ && current.column() == column_;
        if (!view_->viewport()->rect().intersects(view_->visualRect(index()))) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override {
        return isValid() && view_->selectionModel() && view_->selectionModel()->isSelected(index());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        auto* list = static_cast<ResultsAccessible*>(table());
        return list ? QList<QAccessibleInterface*>{list->child(column_)}
                    : QList<QAccessibleInterface*>();
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }

private:
    QModelIndex index() const { return view_->model()->index(row_, column_); }

    QPointer<QTreeView> view_;
    int row_;
    int column_;
};

// Rows (or cells) in the selection, from its ranges.
qint64 selectedTotal(const QItemSelectionModel* selection, bool cells) {
    if (!selection) {
        return 0;
    }
    qint64 total = 0;
    for (const QItemSelectionRange& range : selection->selection()) {
        total += qint64(range.height()) * (cells ? range.width() : 1);
    }
    return total;
}

}  // namespace

void installResultsAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(createResultsAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

ResultsAccessible::ResultsAccessible(QTreeView* view)
    : QAccessibleWidget(view, QAccessible::Table) {}

ResultsAccessible::~ResultsAccessible() {
    dropCells();
}

QTreeView* ResultsAccessible::view() const {
    return qobject_cast<QTreeView*>(widget());
}

void ResultsAccessible::dropCells() const {
    for (const QAccessible::Id id : std::as_const(children_)) {
        QAccessible::deleteAccessibleInterface(id);
    }
    children_.clear();
}

int ResultsAccessible::columnCount() const {
    const QTreeView* list = view();
    return list && list->model() ? list->model()->columnCount() : 0;
}

int ResultsAccessible::rowCount() const {
    const QTreeView* list = view();
    return list && list->model() ? list->model()->rowCount() : 0;
}

int ResultsAccessible::childCount() const {
    const qint64 count = qint64(rowCount() + 1) * columnCount();
    return int(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

int ResultsAccessible::cellIndex(int row, int column) const {
    const int columns = columnCount();
    if (row < 0 || column < 0 || column >= columns || row >= rowCount()) {
        return -1;
    }
    const qint64 index = qint64(row + 1) * columns + column;
    return index <= std::numeric_limits<int>::max() ? int(index) : -1;
}

QAccessibleInterface* ResultsAccessible::child(int index) const {
    const int columns = columnCount();
    if (index < 0 || columns == 0 || index >= childCount()) {
        return nullptr;
    }
    if (const auto found = children_.constFind(index); found != children_.constEnd()) {
        return QAccessible::accessibleInterface(found.value());
    }
    if (children_.size() >= kMaxCells) {
        dropCells();  // a client asks again for the objects it still needs
    }
    const int row = index / columns - 1;
    const int column = index % columns;
    QAccessibleInterface* made =
        row < 0 ? static_cast<QAccessibleInterface*>(new HeaderAccessible(view(), column))
                : new CellAccessible(view(), row, column);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(made);
    children_.insert(index, id);
    return made;
}

int ResultsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) {
        return -1;
    }
    for (auto it = children_.constBegin(); it != children_.constEnd(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child) {
            return it.key();
        }
    }
    return -1;
}

QAccessibleInterface* ResultsAccessible::childAt(int x, int y) const {
    const QTreeView* list = view();
    if (!list) {
        return nullptr;
    }
    const QModelIndex index = list->indexAt(list->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
}

QAccessibleInterface* ResultsAccessible::focusChild() const {
    const QTreeView* list = view();
    if (!list || !list->currentIndex().isValid()) {
        return nullptr;
    }
    return cellAt(list->currentIndex().row(), list->currentIndex().column());
}

void* ResultsAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) {
        return static_cast<QAccessibleTableInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* ResultsAccessible::cellAt(int row, int column) const {
    const int index = cellIndex(row, column);
    return index < 0 ? nullptr : child(index);
}

int ResultsAccessible::selectedCellCount() const {
    const QTreeView* list = view();
    return list ? int(std::min<qint64>(selectedTotal(list->selectionModel(), true),
                                       std::numeric_limits<int>::max()))
                : 0;
}

int ResultsAccessible::selectedRowCount() const {
    const QTreeView* list = view();
    return list ? int(std::min<qint64>(selectedTotal(list->selectionModel(), false),
                                       std::numeric_limits<int>::max()))
                : 0;
}

QList<QAccessibleInterface*> ResultsAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    const QTreeView* list = view();
    if (!list || !list->selectionModel()) {
        return cells;
    }
    for (const QItemSelectionRange& range : list->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            for (int column = range.left(); column <= range.right(); ++column) {
                if (cells.size() >= kMaxListed) {
                    return cells;
                }
                if (QAccessibleInterface* cell = cellAt(row, column)) {
                    cells << cell;
                }
            }
        }
    }
    return cells;
}

QList<int> ResultsAccessible::selectedRows() const {
    QList<int> rows;
    const QTreeView* list = view();
    if (!list || !list->selectionModel()) {
        return rows;
    }
    for (const QItemSelectionRange& range : list->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom() && rows.size() < kMaxListed; ++row) {
            if (!rows.contains(row)) {
                rows << row;
            }
        }
    }
    return rows;
}

QString ResultsAccessible::columnDescription(int column) const {
    const QTreeView* list = view();
    return list && list->model() ? list->model()->headerData(column, Qt::Horizontal).toString()
                                 : QString();
}

bool ResultsAccessible::isRowSelected(int row) const {
    const QTreeView* list = view();
    return list && list->selectionModel() &&
           list->selectionModel()->isRowSelected(row, QModelIndex());
}

bool ResultsAccessible::selectRow(int row) {
    QTreeView* list = view();
    if (!list || !list->selectionModel() || row < 0 || row >= rowCount()) {
        return false;
    }
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

bool ResultsAccessible::unselectRow(int row) {
    QTreeView* list = view();
    if (!list || !list->selectionModel() || row < 0 || row >= rowCount()) {
        return false;
    }
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void ResultsAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    // Rows are appended at the end: every cell made so far stays where it is.
    if (event->modelChangeType() == QAccessibleTableModelChangeEvent::RowsInserted &&
        event->firstRow() >= rowCount() - (event->lastRow() - event->firstRow() + 1)) {
        return;
    }
    if (event->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged) {
        return;
    }
    dropCells();  // a reset, or columns that come and go: the indexes no longer hold
}

}  // namespace fs
