#pragma once

#include <QComboBox>

namespace fs {

// Selects a row of a drop-down list the way a user's choice does: the window's handlers for a
// chosen row (connected to `activated`) run even when the row was already selected.
inline void chooseRow(QComboBox& combo, int row) {
    combo.setCurrentIndex(row);
    Q_EMIT combo.activated(row);
}

}  // namespace fs
