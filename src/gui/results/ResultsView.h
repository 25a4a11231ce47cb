#pragma once

#include <QTreeView>

namespace fs {

// The results list's view. It is a tree view with an accessible interface of its own (see
// ResultsAccessible.h), so that screen readers can use lists of millions of hits.
class ResultsView : public QTreeView {
    Q_OBJECT

public:
    explicit ResultsView(QWidget* parent = nullptr);
};

}  // namespace fs
