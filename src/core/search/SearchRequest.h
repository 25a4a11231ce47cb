#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

#include "core/criteria/Criterion.h"
#include "core/criteria/RecordCriteria.h"
#include "core/login/ConnectionString.h"

namespace fs {

// How the hits of a one-table search are listed; None when neither display option is selected.
enum class DisplayMode { None, ExactCells, EntireRow };

// One search as its front end sets it up when it starts. The criterion and, in a one-table
// search, the display mode may change during the run (see SearchOptions); everything else here
// is fixed for the run.
struct SearchRequest {
    ConnectionProfile login;
    // All tables: every table of `tables`, in order, every field of each.
    bool allTables = true;
    QStringList tables;
    // With allTables: every table of every database the login can read, found as the run
    // starts, instead of `tables`.
    bool allDatabases = false;
    // One table: `table` and its fields `fields`, in the table's order.
    QString table;
    QStringList fields;
    // The criterion chosen as the run starts; it decides whether the run needs user text.
    std::optional<criteria::Criterion> criterion;
    criteria::CompareMode compareMode = criteria::CompareMode::CaseInsensitive;
    // The user-specified characters when the front end already has them; otherwise the run asks.
    std::optional<QString> userText;
    // The bytes this run's hits may add to what the sink already holds before the run stops; by
    // default half of the memory available as the run starts (hitMemoryBudget()).
    std::optional<qint64> memoryBudget;
    // Seconds a read from the server and a login may wait; unset: the connection's defaults.
    std::optional<int> commandTimeout;
    std::optional<int> connectionTimeout;
    // Whether the server leaves out the values the criterion cannot hit (see NarrowedSelect);
    // unset: as the link's rule says (see NarrowingRule). The hits are the same either way.
    std::optional<bool> narrowRows;
    // About how many rows each range of a large InnoDB table holds (see KeyRanges); unset:
    // kRowsPerRange; 0: every table is read with one statement. The hits are the same either way.
    std::optional<qint64> rowsPerRange;
};

// The options a run reads again for every record, so that a change made during a run counts from
// the next record on: the criterion, and in a one-table search the display mode.
class SearchOptions {
public:
    virtual ~SearchOptions() = default;
    // None when nothing is chosen; cheap enough for every record.
    virtual std::optional<criteria::Criterion> criterion() const = 0;
    virtual DisplayMode displayMode() const = 0;
};

// Options a front end changes on its own thread while the run reads them on the run's: each
// change counts from the next record the run tests.
class LiveOptions final : public SearchOptions {
public:
    LiveOptions(std::optional<criteria::Criterion> criterion, DisplayMode displayMode) {
        setCriterion(criterion);
        setDisplayMode(displayMode);
    }
    void setCriterion(std::optional<criteria::Criterion> criterion) {
        criterion_.store(criterion ? int(*criterion) : 0, std::memory_order_relaxed);
    }
    void setDisplayMode(DisplayMode displayMode) {
        displayMode_.store(displayMode, std::memory_order_relaxed);
    }
    std::optional<criteria::Criterion> criterion() const override {
        const int criterion = criterion_.load(std::memory_order_relaxed);
        return criterion == 0 ? std::nullopt : std::optional(criteria::Criterion(criterion));
    }
    DisplayMode displayMode() const override {
        return displayMode_.load(std::memory_order_relaxed);
    }

private:
    std::atomic<int> criterion_;  // 0: none
    std::atomic<DisplayMode> displayMode_;
};

// Options that never change during the run, for front ends without controls to change them.
class FixedOptions final : public SearchOptions {
public:
    FixedOptions(std::optional<criteria::Criterion> criterion, DisplayMode displayMode)
        : criterion_(criterion), displayMode_(displayMode) {}
    std::optional<criteria::Criterion> criterion() const override { return criterion_; }
    DisplayMode displayMode() const override { return displayMode_; }

private:
    std::optional<criteria::Criterion> criterion_;
    DisplayMode displayMode_;
};

}  // namespace fs
