/*
 * Constructs the results tree view and installs its own accessible interface.
 */
#include "gui/results/ResultsView.h"

#include "gui/results/ResultsAccessible.h"

namespace fs {

ResultsView::ResultsView(QWidget* parent) : QTreeView(parent) {
    installResultsAccessibility();
}

}  // namespace fs
