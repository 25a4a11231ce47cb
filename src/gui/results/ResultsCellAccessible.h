/*
 * Exposes the results list's column headers and cells to assistive technology as lightweight
 * objects that hold only a guarded pointer to the tree view plus their row and column. Nothing is
 * cached: every query reads the current model, header, selection and scroll position. Text,
 * rectangle and state first check isValid, so a destroyed view or a model that has shrunk gives
 * empty answers instead of stale ones. Both kinds answer parent queries through the view's own
 * accessible interface. A cell finds its column header by taking that interface's child at its own
 * column index.
 */
#pragma once

#include <QAbstractItemModel>
#include <QAccessible>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeView>

#include "gui/results/ResultsAccessible.h"

namespace fs {

// The children of the results list's accessible table (ResultsAccessible): its column headers and
// its cells, each read from the view and its model whenever a client asks.

// One column header of the list.
class ResultsHeaderAccessible final : public QAccessibleInterface {
public:
    // The QPointer turns null when the view is destroyed, which isValid then reports.
    ResultsHeaderAccessible(QTreeView* view, int column) : view_(view), column_(column) {}

    bool isValid() const override {
        // Removing columns from the model invalidates a header that still exists, because its
        // column is compared with the current column count.
        return view_ && view_->model() && column_ < view_->model()->columnCount();
    }
    // Has no QObject of its own; the view and the column index identify the header.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Only the Name text is answered; every other text type gives an empty string.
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
        // sectionViewportPosition already allows for horizontal scrolling: a section scrolled to x
        // = 200 with width 300 gives (200, 0, 300, header height).
        const QRect section(header->sectionViewportPosition(column_), 0,
                            header->sectionSize(column_), header->height());
        // Clients expect screen coordinates, so the header viewport maps the corner to global
        // coordinates.
        return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override { return QAccessible::State(); }

private:
    QPointer<QTreeView> view_;
    int column_;
};

// One cell of the list, read from the model whenever it is asked for.
class ResultsCellAccessible final : public QAccessibleInterface,
                                    public QAccessibleTableCellInterface {
public:
    // Row and column are fixed at construction; the cell follows whatever data the model holds at
    // that position later.
    ResultsCellAccessible(QTreeView* view, int row, int column)
        : view_(view), row_(row), column_(column) {}

    bool isValid() const override {
        // Both row and column must lie inside the model's current size.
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
        // Name and Value both give the display text, so a reader gets the cell's content whichever
        // one it asks for.
        if (!isValid() || (type != QAccessible::Name && type != QAccessible::Value)) {
            return QString();
        }
        return index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return QRect();
        }
        // visualRect is invalid for an index that is not laid out, and the cell then reports an
        // empty rectangle.
        const QRect area = view_->visualRect(index());
        return area.isValid() ? QRect(view_->viewport()->mapToGlobal(area.topLeft()), area.size())
                              : QRect();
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
        // A cell counts as focused only while the view itself has keyboard focus and its current
        // index is exactly this row and column.
        state.focused = view_->hasFocus() && current.row() == row_ && current.column() == column_;
        // A row scrolled out of the viewport is marked both invisible and offscreen.
        if (!view_->viewport()->rect().intersects(view_->visualRect(index()))) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }
    // Only the table cell interface is offered; every other interface type gives nullptr.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override {
        // Without a selection model the cell reports not selected.
        return isValid() && view_->selectionModel() && view_->selectionModel()->isSelected(index());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        // Relies on the view's accessible interface being a ResultsAccessible, whose child at a
        // column index is taken as that column's header.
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
    // Dereferences the view and its model directly, so every caller checks isValid first.
    QModelIndex index() const { return view_->model()->index(row_, column_); }

    QPointer<QTreeView> view_;
    int row_;
    int column_;
};

}  // namespace fs
