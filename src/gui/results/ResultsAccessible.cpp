/*
 * Builds the accessible table for the results list. A factory installed once returns a
 * ResultsAccessible for each ResultsView; it numbers header and cell children by row and column,
 * creates their interfaces lazily in child() and caches their registered ids in children_. cellAt,
 * focusChild, childAt and selectedCells all go through cellIndex and child, so every cell
 * interface comes from that one cache. modelChange keeps the cache across appended rows and data
 * changes and empties it otherwise, while the list's open popup is looked up afresh on each call
 * and placed after the cells.
 */
#include "gui/results/ResultsAccessible.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>

#include "gui/results/ResultsCellAccessible.h"
#include "gui/results/ResultsView.h"

namespace fs {
namespace {

QAccessibleInterface* createResultsAccessible(const QString& key, QObject* object) {
    Q_UNUSED(key);
    // Any other object gets null, leaving it to other factories or Qt's own interfaces.
    if (auto* view = qobject_cast<ResultsView*>(object)) {
        return new ResultsAccessible(view);
    }
    return nullptr;
}

// The cells' indexes stay below this, so that the index after them, the open popup's, and the
// count of children are ints too.
constexpr qint64 kCellIndexEnd = std::numeric_limits<int>::max() - 1;

// Rows (or cells) in the selection, from its ranges.
qint64 selectedTotal(const QItemSelectionModel* selection, bool cells) {
    // Without a selection model nothing counts as selected.
    if (!selection) {
        return 0;
    }
    qint64 total = 0;
    for (const QItemSelectionRange& range : selection->selection()) {
        // A range over rows 2 to 4 and columns 0 to 2 adds 9 cells or 3 rows; the product is taken
        // in qint64 so a large selection cannot overflow an int.
        total += qint64(range.height()) * (cells ? range.width() : 1);
    }
    return total;
}

}  // namespace

void installResultsAccessibility() {
    // A function-local static runs its initializer once, so repeated calls never install the
    // factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(createResultsAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

ResultsAccessible::ResultsAccessible(QTreeView* view)
    : QAccessibleWidget(view, QAccessible::Table) {}

ResultsAccessible::~ResultsAccessible() {
    // Cell interfaces are registered with Qt by id, so they are deleted here rather than by their
    // own parent.
    dropCells();
}

QTreeView* ResultsAccessible::view() const {
    // Null once the widget is gone; every caller checks for that.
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

int ResultsAccessible::cellsEnd() const {
    // With 3 rows and 4 columns: (3 + 1) × 4 = 16, so headers are 0 to 3, cells 4 to 15 and the
    // popup, when open, 16.
    const qint64 count = qint64(rowCount() + 1) * columnCount();
    return int(std::min(count, kCellIndexEnd));
}

QWidget* ResultsAccessible::openPopup() const {
    const QTreeView* list = view();
    if (!list) {
        return nullptr;
    }
    // Only the direct children: the viewport, header and scroll bars, the list's actions and its
    // menu while it is there, so this costs little on every count of the children.
    for (QObject* child : list->children()) {
        if (child->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(child);
            if (widget->windowType() == Qt::Popup && widget->isVisible()) {
                return widget;
            }
        }
    }
    return nullptr;
}

int ResultsAccessible::childCount() const {
    // The popup adds a child only while it is visible, so the count changes as the menu opens and
    // closes.
    return cellsEnd() + (openPopup() ? 1 : 0);
}

int ResultsAccessible::cellIndex(int row, int column) const {
    const int columns = columnCount();
    if (row < 0 || column < 0 || column >= columns || row >= rowCount()) {
        return -1;
    }
    // Row 2, column 1 with 4 columns: (2 + 1) × 4 + 1 = 13; cells at or past the cap get -1 and
    // cannot be reached.
    const qint64 index = qint64(row + 1) * columns + column;
    return index < kCellIndexEnd ? int(index) : -1;
}

QAccessibleInterface* ResultsAccessible::child(int index) const {
    const int cells = cellsEnd();
    // Checked before the column test so the popup stays reachable even in a list with no columns.
    if (index == cells) {
        QWidget* popup = openPopup();
        return popup ? QAccessible::queryAccessibleInterface(popup) : nullptr;
    }
    const int columns = columnCount();
    if (index < 0 || columns == 0 || index >= cells) {
        return nullptr;
    }
    if (const auto found = children_.constFind(index); found != children_.constEnd()) {
        return QAccessible::accessibleInterface(found.value());
    }
    // The whole cache is emptied at once, not cell by cell.
    if (children_.size() >= kMaxCells) {
        dropCells();  // a client asks again for the objects it still needs
    }
    // Index 13 with 4 columns gives row 13 / 4 − 1 = 2 and column 1; index 2 gives row −1, the
    // header of column 2.
    const int row = index / columns - 1;
    const int column = index % columns;
    QAccessibleInterface* made =
        row < 0 ? static_cast<QAccessibleInterface*>(new ResultsHeaderAccessible(view(), column))
                : new ResultsCellAccessible(view(), row, column);
    // The registry holds the interface from now on; the id kept here lets a later call find it or
    // dropCells() delete it.
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(made);
    children_.insert(index, id);
    return made;
}

int ResultsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) {
        return -1;
    }
    // Headers and cells have no object; only the popup's interface stands for a widget.
    if (child->object() && child->object() == openPopup()) {
        return cellsEnd();
    }
    // A linear scan, bounded by the kMaxCells entries the cache can hold.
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
    // The open popup is drawn over the list.
    if (QWidget* popup = openPopup();
        popup && QRect(popup->mapToGlobal(QPoint(0, 0)), popup->size()).contains(x, y)) {
        return QAccessible::queryAccessibleInterface(popup);
    }
    // Points over the header or below the last row give an invalid index and so no child.
    const QModelIndex index = list->indexAt(list->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
}

QAccessibleInterface* ResultsAccessible::focusChild() const {
    const QTreeView* list = view();
    if (!list || !list->currentIndex().isValid()) {
        return nullptr;
    }
    // The current cell goes through the same cache as every other request, so repeated focus
    // queries return one object.
    return cellAt(list->currentIndex().row(), list->currentIndex().column());
}

void* ResultsAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) {
        // The static_cast adjusts the pointer to the table-interface base of this multiply
        // inherited class.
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
    // Counted in qint64 and clamped to the largest int.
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
                // Listing stops at kMaxListed even partway through a range; cells past the index
                // cap are skipped.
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
        // The contains() test is linear but the list never exceeds kMaxListed, and it keeps a row
        // out of the list twice when ranges overlap.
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
    // The root index as parent asks about top-level rows, the only ones the list has.
    return list && list->selectionModel() &&
           list->selectionModel()->isRowSelected(row, QModelIndex());
}

bool ResultsAccessible::selectRow(int row) {
    QTreeView* list = view();
    if (!list || !list->selectionModel() || row < 0 || row >= rowCount()) {
        return false;
    }
    // Rows widens the selection from column 0 to the whole row, and Select adds to the existing
    // selection instead of replacing it.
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
    // Changed values leave every row and column at its index, so the cached ids still fit.
    if (event->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged) {
        return;
    }
    dropCells();  // a reset, or columns that come and go: the indexes no longer hold
}

}  // namespace fs
