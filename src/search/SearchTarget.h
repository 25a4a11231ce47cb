#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "connection/ConnectionString.h"
#include "search/criteria/Criterion.h"

class QWidget;

namespace fs {

class ResultsModel;
class WindowPointer;

// How the hits of a one-table search are listed; None when neither display option is selected.
enum class DisplayMode { None, ExactCells, EntireRow };

// What a search run reads from and writes to the window it runs for. The criterion, compare mode
// and display mode are read again for every record, so a change made during a run counts from the
// next record on.
class SearchTarget {
public:
    virtual ~SearchTarget() = default;

    virtual QString criterionText() const = 0;
    // The criterion criterionText() names, none when it names none; cheap enough for every record.
    virtual std::optional<criteria::Criterion> criterion() const = 0;
    virtual bool matchCase() const = 0;
    virtual DisplayMode displayMode() const = 0;
    // Whether the chooser's heading (its first entry) is chosen rather than a table.
    virtual bool allTablesChosen() const = 0;
    // The chosen entry of the table chooser, and all its entries, the heading first.
    virtual QString chosenTable() const = 0;
    virtual int tableEntryCount() const = 0;
    virtual QString tableEntry(int index) const = 0;
    // The names of the ticked fields, in list order.
    virtual QStringList tickedFields() const = 0;
    virtual ConnectionProfile loginProfile() const = 0;

    virtual ResultsModel& results() = 0;
    virtual WindowPointer& pointer() = 0;
    virtual void setProgress(int percent) = 0;
    // Whether a run is searching and can be stopped: the start button then offers to stop it.
    virtual void showSearching(bool searching) = 0;
    // The window the run's prompts, messages and error reports belong to.
    virtual QWidget* dialogParent() = 0;
};

}  // namespace fs
