#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTreeView>

namespace fs {

// Makes the results list (ResultsView) known to the accessibility bridge through the interface
// below instead of Qt's own for tree views; call before the list's interface is first asked for.
void installResultsAccessibility();

// The results list as an accessible table: a row of column headers, then one row of cells per
// listed row; a child's index is (row + 1) x columns + column, as the tree view numbers the
// children it reports focus and selection on. While a popup of the list is open (its context
// menu, created with the list as its parent), it is the last child, after the cells: Qt gives a
// popup menu the application as its parent, but the application lists no popups among its
// children, so a screen reader walking down the tree would not reach it otherwise.
//
// Why not Qt's interface: Qt 6.4's interface for a tree view keeps every cell object it ever
// made, and on every batch of inserted rows it rebuilds that whole cache (finding each cell's
// row by a linear search of the view's rows). One client that lists the table's children
// (GetChildren makes an object for every cell) leaves millions of objects behind, and every
// later batch then costs time for each of them. Rows here are only ever appended or all removed,
// so a batch leaves every cell where it was and costs nothing; and the objects made for cells
// are bounded, the oldest dropped when there are too many (a client asks again for what it
// needs). Selections are counted from their ranges, never cell by cell.
class ResultsAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // Cell objects kept at most.
    static constexpr int kMaxCells = 4096;
    // Selected cells or rows listed at most, when a client asks for them one by one.
    static constexpr int kMaxListed = 1000;

    explicit ResultsAccessible(QTreeView* view);
    ~ResultsAccessible() override;

    // QAccessibleInterface
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    QTreeView* view() const;
    // The index of the cell at `row`, `column` among the children; -1 for none.
    int cellIndex(int row, int column) const;

private:
    void dropCells() const;
    // Where the cells' indexes end: the headers' and cells' count, or fewer in a list too long
    // for an int to number (the open popup's index comes next).
    int cellsEnd() const;
    // The list's own popup that is open now, or null.
    QWidget* openPopup() const;

    // Child index to object id, for the headers and the cells made so far.
    mutable QHash<int, QAccessible::Id> children_;
};

}  // namespace fs
