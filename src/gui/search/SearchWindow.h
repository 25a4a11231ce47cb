#pragma once

#include <QWidget>
#include <deque>
#include <functional>

#include "core/discovery/TableDiscovery.h"
#include "core/search/SearchFeedback.h"
#include "core/search/SearchRequest.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QAction;
class QShortcut;
class QTreeView;
class QTreeWidget;

namespace fs {

struct AppContext;
class LoginAccess;
class ResultsModel;
struct ResultsActionContext;
class BackgroundSearch;
class WindowPointer;

// The search window: table and field choice, criterion and options, the search, and the results
// list with its buttons. Handlers only wire controls to the operations that do the work; those
// reach the controls through the interfaces the window implements. A search works on a thread of
// its own (BackgroundSearch): the window starts it, sends it the options of the moment and a
// stop, and shows what it reports.
class SearchWindow : public QWidget, public TableList, public FieldList {
    Q_OBJECT

public:
    SearchWindow(AppContext& context, LoginAccess& login);
    ~SearchWindow() override;

    // Restores the options from the settings store; run once, before the window is first shown.
    void restoreOptions();
    // Refills the table chooser with the tables of the login's database.
    void listTables();

    WindowPointer& pointer() { return *pointer_; }
    ResultsModel& results() { return *results_; }
    // From the press of "Start Searching" until the run's end has been shown.
    bool searching() const { return search_ != nullptr; }
    // The bytes a search's hits may take; by default (nullopt) half of the memory available as
    // the search starts. Tests make it small.
    void setHitMemoryBudget(std::optional<qint64> bytes) { hitMemoryBudget_ = bytes; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Handlers: each wires a control to the operation that does the work.
    void startSearching();        // "Start Searching", which reads "Stop Searching" during a run
    void stopSearching();         // that button during a run, or Escape
    void saveCommaDelimited();    // "Save As Comma Delimited Text File"
    void copyResults();           // "Copy Results To Clipboard"
    void copySelectStatements();  // "Copy SELECT for selected hits"
    void showResultsMenu(const QPoint& at);
    void showHelp();        // "Help"
    void switchDatabase();  // "Switch MySQL Database"
    void saveText();        // "Save Results As Text File"
    void clearList();       // "Clear List"

    void criterionChosen();
    void tableChosen();
    void matchCaseChanged();

    void buildControls();
    void applyColumnWidths();
    void applyEntireRowRule();
    void selectOption(QRadioButton* option);
    void clearOption(QRadioButton* option);
    void writeOptionKeys();
    DiscoveryContext discoveryContext();
    ResultsActionContext resultsAction();
    // The search the controls describe as it starts.
    SearchRequest searchRequest() const;
    // Either heading: every table of the login's database, or of every database.
    bool allTablesChosen() const;
    bool allDatabasesChosen() const;
    bool matchCase() const;
    QStringList tickedFields() const;

    // TableList and FieldList: what discovery fills.
    void clearTables() override;
    void addTable(const QString& name) override;
    int tableCount() const override;
    void chooseTable(int row) override;
    void clearFields() override;
    void addField(const QString& name) override;

    // The options a run reads again for every record.
    std::optional<criteria::Criterion> criterion() const;
    DisplayMode displayMode() const;

    // The user-specified characters the request's criterion needs, asked for before the run;
    // false when the user cancelled.
    bool askUserText(SearchRequest& request);
    // What a run shows.
    void showSearching(bool searching);
    void showMessage(const QString& text, MessageIcon icon);
    // A run's message boxes come one after the other, each once the one before it is closed,
    // however fast the run reports them.
    void showRunMessage(std::function<void()> show);
    void searchEnded();
    // While a run goes, the controls that would change what it searches or what it has found are
    // unavailable: only Stop and the options it reads per record act on it.
    void setRunControls(bool running);

    AppContext& context_;
    LoginAccess& login_;
    WindowPointer* pointer_;
    ResultsModel* results_;
    BackgroundSearch* search_ = nullptr;             // the run in progress, a child of the window
    std::deque<std::function<void()>> runMessages_;  // waiting for the one shown to close
    bool showingRunMessage_ = false;
    std::optional<qint64> hitMemoryBudget_;
    QShortcut* stopShortcut_;
    QAction* copySelectAction_;

    QGroupBox* tablesFrame_;
    QComboBox* tableChooser_;
    QTreeWidget* fieldList_;
    QGroupBox* criterionFrame_;
    QComboBox* criterionChooser_;
    QGroupBox* displayFrame_;
    QRadioButton* exactCellOption_;
    QRadioButton* entireRowOption_;
    QGroupBox* matchFrame_;
    QCheckBox* matchCase_;
    QPushButton* startButton_;
    QPushButton* switchDatabaseButton_;
    QPushButton* helpButton_;
    QTreeView* resultsView_;
    QPushButton* saveTextButton_;
    QPushButton* saveCommaDelimitedButton_;
    QPushButton* copyButton_;
    QPushButton* clearButton_;
    QProgressBar* progressBar_;
};

}  // namespace fs
