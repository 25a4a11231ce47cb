/*
 * Builds and runs the search window. It lays out fixed-position controls, restores the stored
 * options, turns the choosers' state into a SearchRequest and drives at most one BackgroundSearch
 * at a time. The search_ pointer is the state that marks a run: while it is set, Start stops the
 * run instead of starting one, Escape is enabled, most editing controls are disabled, and option
 * and criterion changes are passed on to the run. The run's signals feed hits into the
 * ResultsModel and send progress, pointer changes and queued messages back to the window. The
 * results buttons pass a ResultsActionContext to the results actions.
 */
#include "gui/search/SearchWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

#include "core/ProgramEnd.h"
#include "core/criteria/Criterion.h"
#include "core/report/ErrorReport.h"
#include "core/results/ResultsModel.h"
#include "core/search/BackgroundSearch.h"
#include "core/search/SearchRunSteps.h"
#include "core/search/UserTextPrompt.h"
#include "core/settings/SettingsStore.h"
#include "gui/login/LoginAccess.h"
#include "gui/platform/UiServices.h"
#include "gui/platform/WindowReports.h"
#include "gui/results/ResultsActions.h"
#include "gui/results/ResultsView.h"
#include "gui/search/SearchWindowSteps.h"
#include "gui/shell/AppContext.h"
#include "gui/shell/Chooser.h"
#include "gui/shell/FaceColors.h"
#include "gui/shell/Fonts.h"
#include "gui/shell/Geometry.h"
#include "gui/shell/ProgramFiles.h"
#include "gui/shell/ProgressValue.h"
#include "gui/shell/WindowCentring.h"
#include "gui/shell/WindowPointer.h"

namespace fs {
namespace {

// Option keys are stored as the texts True or False.
QString trueFalse(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace

// The window is top-level. pointer_ and results_ are created before buildControls, which uses
// both.
SearchWindow::SearchWindow(AppContext& context, LoginAccess& login)
    : QWidget(nullptr), context_(context), login_(login) {
    setObjectName(QStringLiteral("searchWindow"));
    pointer_ = new WindowPointer(*this);
    results_ = new ResultsModel(this);
    buildControls();
}

SearchWindow::~SearchWindow() {
    delete search_;  // stops the run and waits for its thread before the list goes
}

// Every control gets an object name and a twips rectangle (left, top, width, height) relative to
// its parent, so the children of the frames use frame-relative positions such as 240, 300.
void SearchWindow::buildControls() {
    const QFont bold9 = arialFont(9, true);
    setFont(bold9);
    setFixedSize(twips(8040), twips(10245));

    tablesFrame_ = place(new QGroupBox(QStringLiteral("Table(s) To Search"), this), "tablesFrame",
                         120, 120, 7800, 780);
    tableChooser_ = place(new QComboBox(tablesFrame_), "tableChooser", 240, 300, 7320, 345);
    fieldList_ = place(new QTreeWidget(this), "fieldList", 120, 990, 7800, 1695);
    criterionFrame_ = place(new QGroupBox(QStringLiteral("Records To Filter"), this),
                            "criterionFrame", 120, 2760, 7800, 780);
    criterionChooser_ =
        place(new QComboBox(criterionFrame_), "criterionChooser", 240, 300, 7320, 345);
    displayFrame_ = place(new QGroupBox(QStringLiteral("Display Options"), this), "displayFrame",
                          120, 3600, 7800, 700);
    exactCellOption_ =
        place(new QRadioButton(QStringLiteral("Display exact row and column data in results "),
                               displayFrame_),
              "exactCellOption", 240, 300, 4245, 240);
    entireRowOption_ =
        place(new QRadioButton(QStringLiteral("Display entire row in results "), displayFrame_),
              "entireRowOption", 4680, 300, 2895, 240);
    matchFrame_ = place(new QGroupBox(QStringLiteral("Match Options"), this), "matchFrame", 120,
                        4365, 7800, 700);
    matchCase_ = place(new QCheckBox(QStringLiteral("Match case"), matchFrame_), "matchCase", 240,
                       300, 1410, 240);
    startButton_ = place(new QPushButton(QStringLiteral("Start Searching"), this), "startButton",
                         120, 5190, 7800, 405);
    switchDatabaseButton_ = place(new QPushButton(QStringLiteral("Switch MySQL Database"), this),
                                  "switchDatabaseButton", 120, 5715, 3840, 405);
    helpButton_ =
        place(new QPushButton(QStringLiteral("Help"), this), "helpButton", 4080, 5715, 3840, 405);
    resultsView_ = place(new ResultsView(this), "resultsView", 120, 6240, 7800, 2310);
    saveTextButton_ = place(new QPushButton(QStringLiteral("Save Results As Text File"), this),
                            "saveTextButton", 120, 8655, 3855, 405);
    saveCommaDelimitedButton_ =
        place(new QPushButton(QStringLiteral("Save As Comma Delimited Text File"), this),
              "saveCommaDelimitedButton", 4080, 8655, 3840, 405);
    copyButton_ = place(new QPushButton(QStringLiteral("Copy Results To Clipboard"), this),
                        "copyButton", 120, 9180, 3855, 405);
    clearButton_ = place(new QPushButton(QStringLiteral("Clear List"), this), "clearButton", 4080,
                         9180, 3840, 405);
    progressBar_ = place(new QProgressBar(this), "progressBar", 120, 9705, 7800, 405);
    // Escape stops a run, and is left to other uses while none goes on.
    stopShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Enabled only by showSearching(true) while a run is going on.
    stopShortcut_->setEnabled(false);
    // The results list's context menu (also Shift+F10 and the menu key) and its shortcut.
    copySelectAction_ = new QAction(QStringLiteral("Copy SELECT for selected hits"), resultsView_);
    copySelectAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // With a widget context, Ctrl+Shift+C fires only while the results view itself has focus.
    copySelectAction_->setShortcutContext(Qt::WidgetShortcut);
    resultsView_->addAction(copySelectAction_);
    // A custom policy routes right-clicks and the menu key to showResultsMenu through
    // customContextMenuRequested.
    resultsView_->setContextMenuPolicy(Qt::CustomContextMenu);

    // The display options are one exclusive pair (radio buttons to assistive technology too);
    // only the load may clear both, as the stored options say.
    entireRowOption_->setAutoExclusive(true);
    exactCellOption_->setAutoExclusive(true);
    // Captions for screen readers, which would otherwise not tell the lists apart.
    fieldList_->setAccessibleName(QStringLiteral("Field(s)"));
    resultsView_->setAccessibleName(QStringLiteral("Results"));
    progressBar_->setAccessibleName(QStringLiteral("Search progress"));
    // The bar counts in percent; runs report 0 to 100 through setProgressValue.
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    criterionChooser_->setEditable(false);
    tableChooser_->setEditable(false);
    // Every criterion at once, without scrolling.
    criterionChooser_->setMaxVisibleItems(criteria::kCriterionCount);

    fieldList_->setColumnCount(1);
    fieldList_->setRootIsDecorated(false);
    fieldList_->setUniformRowHeights(true);
    fieldList_->setFont(bold9);
    // Columns keep their widths and their places, so the lists read as the copy renders them.
    fieldList_->header()->setStretchLastSection(false);
    fieldList_->header()->setSectionsMovable(false);

    resultsView_->setModel(results_);
    resultsView_->setRootIsDecorated(false);
    resultsView_->setUniformRowHeights(true);
    resultsView_->setItemsExpandable(false);
    resultsView_->setAllColumnsShowFocus(true);
    resultsView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    resultsView_->header()->setStretchLastSection(false);
    resultsView_->header()->setSectionsMovable(false);
    resultsView_->setFont(bold9);
    // The model holds column widths in twips; each change to its column set resizes the header
    // sections to match.
    connect(results_, &ResultsModel::columnsChanged, this, &SearchWindow::applyColumnWidths);

    const std::initializer_list<QPushButton*> buttons = {
        startButton_,          saveCommaDelimitedButton_, copyButton_, helpButton_,
        switchDatabaseButton_, saveTextButton_,           clearButton_};
    for (QPushButton* button : buttons) {
        button->setFont(arialFont(11.25, true));
        // Without auto-default, Enter in a chooser or in the list presses no button.
        button->setAutoDefault(false);
        pointer_->watch(button, WindowPointer::Hover::Hand);
    }
    for (QGroupBox* widget : {displayFrame_, tablesFrame_, criterionFrame_, matchFrame_}) {
        pointer_->watch(widget, WindowPointer::Hover::Arrow);
        widget->setFocusPolicy(Qt::NoFocus);
        // Frames take no focus and get a white background; the arrow pointer is kept over them.
        setBackground(*widget, Qt::white);
    }
    // Styled frames do not hand their font down, so everything in them gets it explicitly.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             displayFrame_, tablesFrame_, criterionFrame_, matchFrame_, criterionChooser_,
             tableChooser_, entireRowOption_, exactCellOption_, matchCase_}) {
        widget->setFont(bold9);
    }
    pointer_->watch(resultsView_->viewport(), WindowPointer::Hover::Arrow);
    pointer_->watch(fieldList_->viewport(), WindowPointer::Hover::Arrow);

    // The keyboard round, in order: results list, options, action buttons, choosers, match case
    // and field list.
    const QList<QWidget*> order = {resultsView_,
                                   entireRowOption_,
                                   exactCellOption_,
                                   startButton_,
                                   switchDatabaseButton_,
                                   helpButton_,
                                   saveCommaDelimitedButton_,
                                   saveTextButton_,
                                   clearButton_,
                                   copyButton_,
                                   tableChooser_,
                                   criterionChooser_,
                                   matchCase_,
                                   fieldList_};
    // Links neighbouring pairs, resultsView to entireRowOption, then entireRowOption to
    // exactCellOption and so on, so 14 widgets make 13 links.
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    // setTabOrder fixes the round but not where it starts; the results list, first in the round,
    // takes the focus when the window opens.
    resultsView_->setFocus();
    progressBar_->setFocusPolicy(Qt::NoFocus);

    connect(criterionChooser_, &QComboBox::activated, this, &SearchWindow::criterionChosen);
    connect(tableChooser_, &QComboBox::activated, this, &SearchWindow::tableChosen);
    // Mouse, keyboard and assistive technology all select an option by toggling it on.
    for (QRadioButton* option : {entireRowOption_, exactCellOption_}) {
        // toggled fires for both buttons on each change (one on, one off); acting only on the one
        // turned on writes the keys and updates the run once per change.
        connect(option, &QRadioButton::toggled, this, [this](bool selected) {
            if (selected) {
                writeOptionKeys();
                if (search_) {
                    search_->setDisplayMode(displayMode());
                }
            }
        });
    }
    connect(matchCase_, &QCheckBox::stateChanged, this, &SearchWindow::matchCaseChanged);
    connect(startButton_, &QPushButton::clicked, this, &SearchWindow::startSearching);
    connect(stopShortcut_, &QShortcut::activated, this, &SearchWindow::stopSearching);
    connect(saveCommaDelimitedButton_, &QPushButton::clicked, this,
            &SearchWindow::saveCommaDelimited);
    connect(copyButton_, &QPushButton::clicked, this, &SearchWindow::copyResults);
    connect(copySelectAction_, &QAction::triggered, this, &SearchWindow::copySelectStatements);
    connect(resultsView_, &QWidget::customContextMenuRequested, this,
            &SearchWindow::showResultsMenu);
    connect(helpButton_, &QPushButton::clicked, this, &SearchWindow::showHelp);
    connect(switchDatabaseButton_, &QPushButton::clicked, this, &SearchWindow::switchDatabase);
    connect(saveTextButton_, &QPushButton::clicked, this, &SearchWindow::saveText);
    connect(clearButton_, &QPushButton::clicked, this, &SearchWindow::clearList);
}

// Runs after buildControls. The hand cursor is loaded only when its file exists in the program
// folder.
void SearchWindow::restoreOptions() {
    ApplyFaceColors(*this);
    setWindowIcon(QApplication::windowIcon());
    const QString handCursor = context_.programFolder + QLatin1String(kHandCursorTail);
    if (FileExists(handCursor)) {
        pointer_->loadHandCursor(handCursor);
    }
    setWindowTitle(kAppTitle);
    // Clearing first leaves exactly one Results column of 7000 twips; columnsChanged then applies
    // its width.
    results_->clearColumns();
    results_->addColumn(QStringLiteral("Results"), 7000);
    criterionChooser_->addItems(criteria::criterionDisplayTexts());

    // A hand-edited store must not break the window: unreadable values give the defaults.
    const SettingsStore& settings = context_.settings;
    int criterion = settings.readInteger(keys::kCriterion, 0);
    // A stored index outside the list, such as 99, or a negative one, falls back to the first
    // criterion.
    if (criterion < 0 || criterion >= criterionChooser_->count()) {
        criterion = 0;
    }
    chooseRow(*criterionChooser_, criterion);
    // The two keys are applied one after the other, so when both read True the exact-cell option,
    // set last, stays checked and clears entire row. When both read False, both end unchecked and
    // displayMode gives None. Selecting through selectOption writes both keys back to the store.
    if (settings.readBoolean(keys::kEntireRow, false)) {
        selectOption(entireRowOption_);
    } else {
        clearOption(entireRowOption_);
    }
    if (settings.readBoolean(keys::kExactCells, true)) {
        selectOption(exactCellOption_);
    } else {
        clearOption(exactCellOption_);
    }
    const int matchCase = settings.readInteger(keys::kMatchCase, 0);
    // A stored 2 is shown greyed, which needs tristate; 1 ticks the box, and any other value
    // clears it.
    if (matchCase == 2) {
        matchCase_->setTristate(true);
        matchCase_->setCheckState(Qt::PartiallyChecked);
    } else {
        matchCase_->setCheckState(matchCase == 1 ? Qt::Checked : Qt::Unchecked);
    }

    fieldList_->setHeaderLabels({QStringLiteral("Field(s)")});
    fieldList_->header()->resizeSection(0, twips(5300));
    CenterWindow(*this);
}

// The callbacks capture this, so the context must not outlive the window.
DiscoveryContext SearchWindow::discoveryContext() {
    return DiscoveryContext{reportsTo(context_.ui, this), [this] { context_.ui.processEvents(); },
                            [this](MousePointer pointer) { pointer_->set(pointer); },
                            [this] { return login_.profile(); }};
}

ResultsActionContext SearchWindow::resultsAction() {
    return ResultsActionContext{context_.ui, this, *pointer_, *results_};
}

void SearchWindow::listTables() {
    fs::listTables(*this, discoveryContext());
}

void SearchWindow::clearTables() {
    tableChooser_->clear();
}

void SearchWindow::addTable(const QString& name) {
    tableChooser_->addItem(name);
}

int SearchWindow::tableCount() const {
    return tableChooser_->count();
}

void SearchWindow::chooseTable(int row) {
    chooseRow(*tableChooser_, row);
}

void SearchWindow::clearFields() {
    fieldList_->clear();
}

void SearchWindow::addField(const QString& name) {
    auto* item = new QTreeWidgetItem(fieldList_, QStringList(name));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
}

std::optional<criteria::Criterion> SearchWindow::criterion() const {
    // The chooser is not editable and lists the criteria in their order, so its row is the
    // criterion: no text comparison per record.
    const int row = criterionChooser_->currentIndex();
    // An empty chooser gives -1 and falls to nullopt. Criteria are numbered from 1: row 0 gives
    // Criterion(1).
    if (row < 0 || row >= criteria::kCriterionCount) {
        return std::nullopt;
    }
    return criteria::Criterion(row + 1);
}

bool SearchWindow::matchCase() const {
    // The greyed state counts as not matching case.
    return matchCase_->checkState() == Qt::Checked;
}

DisplayMode SearchWindow::displayMode() const {
    // Entire row wins when checked; with neither option checked the mode is None.
    if (entireRowOption_->isChecked()) {
        return DisplayMode::EntireRow;
    }
    return exactCellOption_->isChecked() ? DisplayMode::ExactCells : DisplayMode::None;
}

// The headings are the chooser's first entries; a table may have a heading's name.
bool SearchWindow::allTablesChosen() const {
    // Rows below kFirstTableRow are the headings, so choosing any of them means all tables.
    return tableChooser_->currentIndex() >= 0 && tableChooser_->currentIndex() < kFirstTableRow;
}

bool SearchWindow::allDatabasesChosen() const {
    return tableChooser_->currentIndex() == kAllDatabasesRow;
}

QStringList SearchWindow::tickedFields() const {
    QStringList names;
    const int items = fieldList_->topLevelItemCount();
    for (int i = 0; i < items; ++i) {
        const QTreeWidgetItem* item = fieldList_->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) {
            names << item->text(0);
        }
    }
    return names;
}

SearchRequest SearchWindow::searchRequest() const {
    SearchRequest request;
    request.login = login_.profile();
    request.allTables = allTablesChosen();
    request.allDatabases = allDatabasesChosen();
    // For all tables of one database the listed tables are sent by name. For a single table, or
    // for all databases, the current text and the ticked fields are sent instead.
    if (request.allTables && !request.allDatabases) {
        // The headings are known by their rows, whatever their texts; a table may bear a
        // heading's name. The chooser may be refilled for another database during the run, but
        // the run searches, and names, the tables listed as it starts.
        for (int row = kFirstTableRow; row < tableChooser_->count(); ++row) {
            request.tables << tableChooser_->itemText(row);
        }
    } else {
        request.table = tableChooser_->currentText();
        request.fields = tickedFields();
    }
    request.criterion = criterion();
    request.compareMode =
        matchCase() ? criteria::CompareMode::CaseSensitive : criteria::CompareMode::CaseInsensitive;
    request.memoryBudget = hitMemoryBudget_;
    return request;
}

void SearchWindow::showMessage(const QString& text, MessageIcon icon) {
    context_.ui.showMessage(
        this, text, kAppTitle, UiServices::Buttons::Ok,
        icon == MessageIcon::Exclamation ? UiServices::Icon::Exclamation : UiServices::Icon::None);
}

// A message box runs its own event loop, during which the run can deliver more messages. Those are
// queued and shown in order after the open one closes: with A open, B is pushed and the call
// returns, and once A closes the loop takes B.
void SearchWindow::showRunMessage(std::function<void()> show) {
    runMessages_.push_back(std::move(show));
    if (showingRunMessage_) {
        return;  // shown when the one open now is closed
    }
    showingRunMessage_ = true;
    while (!runMessages_.empty()) {
        const std::function<void()> next = std::move(runMessages_.front());
        runMessages_.pop_front();
        next();
    }
    showingRunMessage_ = false;
}

// Assistive technology names the button by its text, so it follows.
void SearchWindow::showSearching(bool searching) {
    startButton_->setText(searching ? QStringLiteral("Stop Searching")
                                    : QStringLiteral("Start Searching"));
    stopShortcut_->setEnabled(searching);
}

// The model's size_t index becomes the header's int section, and each width is converted from
// twips.
void SearchWindow::applyColumnWidths() {
    const auto& columns = results_->columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        resultsView_->header()->resizeSection(int(i), twips(columns[i].widthTwips));
    }
}

void SearchWindow::applyEntireRowRule() {
    // The text after/before criteria show part of a value, so only cell by cell.
    const std::optional<criteria::Criterion> chosen = criterion();
    // Entire row is unavailable for all tables or for a criterion without an entire-row test.
    // Exact cells is then forced on, which also writes both keys.
    const bool unavailable = allTablesChosen() || (chosen && !criteria::hasEntireRowTest(*chosen));
    if (unavailable) {
        entireRowOption_->setEnabled(false);
        selectOption(exactCellOption_);
    } else {
        entireRowOption_->setEnabled(true);
    }
}

// Selecting an option writes both keys, even when it was already selected.
void SearchWindow::selectOption(QRadioButton* option) {
    // An already checked button emits no toggled signal, so the keys are written here directly.
    if (option->isChecked()) {
        writeOptionKeys();
    } else {
        option->setChecked(true);  // clears the other; the toggled handler writes
    }
}

// An exclusive pair never clears its selected option by itself; the load may, writing nothing.
void SearchWindow::clearOption(QRadioButton* option) {
    // Qt will not uncheck a checked button of an exclusive group, so exclusivity is switched off
    // around the change. No toggled handler writes, because that handler acts only on selection.
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

void SearchWindow::writeOptionKeys() {
    context_.settings.write(keys::kEntireRow, trueFalse(entireRowOption_->isChecked()));
    context_.settings.write(keys::kExactCells, trueFalse(exactCellOption_->isChecked()));
}

void SearchWindow::criterionChosen() {
    // The criterion is stored by its chooser row, the same index restoreOptions reads back.
    context_.settings.write(keys::kCriterion, QString::number(criterionChooser_->currentIndex()));
    applyEntireRowRule();
    if (search_) {
        search_->setCriterion(criterion());
    }
}

void SearchWindow::tableChosen() {
    // A new table empties the list. Fields are listed only for a single table, not for the
    // headings.
    results_->clearRows();
    applyEntireRowRule();
    if (!allTablesChosen()) {
        listFields(tableChooser_->currentText(), *this, discoveryContext());
    }
}

void SearchWindow::matchCaseChanged() {
    // A stored greyed state shows at load, but a click only ever ticks or clears.
    if (matchCase_->checkState() != Qt::PartiallyChecked) {
        matchCase_->setTristate(false);
    }
    // The stored value encodes ticked as 1, greyed as 2 and cleared as 0, the codes restoreOptions
    // reads.
    const int value = matchCase_->checkState() == Qt::Checked            ? 1
                      : matchCase_->checkState() == Qt::PartiallyChecked ? 2
                                                                         : 0;
    context_.settings.write(keys::kMatchCase, QString::number(value));
}

bool SearchWindow::askUserText(SearchRequest& request) {
    // Criteria that need no typed text go ahead at once.
    if (!request.criterion || !criteria::needsUserText(*request.criterion)) {
        return true;
    }
    std::optional<QString> text;
    ErrorReport report(reportsTo(context_.ui, this), kSearchRunSteps);
    // The prompt and any problem message run inside the report's prompt step; a text left unset
    // means the user cancelled and no run starts.
    report.step(kSearchRunSteps.line("prompt"), [&] {
        text = askForUserText(
            *request.criterion, request.compareMode,
            [this](const QString& prompt) {
                return context_.ui.promptText(this, prompt, kAppTitle);
            },
            [this](const QString& problem) { showMessage(problem, MessageIcon::Exclamation); });
    });
    request.userText = text;
    return text.has_value();
}

void SearchWindow::startSearching() {
    // During a run the button reads "Stop Searching": a press stops it and never starts another.
    if (search_) {
        stopSearching();
        return;
    }
    SearchRequest request = searchRequest();
    if (!askUserText(request)) {
        return;  // cancelled: no trace at all
    }
    // The run is told how many bytes the list already holds.
    search_ = new BackgroundSearch(std::move(request), displayMode(), results_->bytesHeld(), this);
    // The lambdas capture this local pointer, so they keep referring to this run even after
    // search_ is cleared.
    BackgroundSearch* search = search_;
    connect(search, &BackgroundSearch::hitsReady, this,
            [this, search] { search->takeHits(*results_); });
    connect(search, &BackgroundSearch::pointerChanged, pointer_, &WindowPointer::set);
    connect(search, &BackgroundSearch::progressChanged, this,
            [this](int percent) { setProgressValue(*progressBar_, percent); });
    connect(search, &BackgroundSearch::searchingChanged, this, &SearchWindow::showSearching);
    // Messages and failure reports go through showRunMessage, so boxes never open on top of one
    // another.
    connect(search, &BackgroundSearch::messageShown, this,
            [this](const QString& text, MessageIcon icon) {
                showRunMessage([this, text, icon] { showMessage(text, icon); });
            });
    connect(search, &BackgroundSearch::failureReported, this, [this](const FailureReport& failure) {
        showRunMessage([this, failure] { reportsTo(context_.ui, this)(failure); });
    });
    connect(search, &BackgroundSearch::finished, this, &SearchWindow::searchEnded);
    // The button reads "Stop Searching" from the press on, not only once the run says so.
    showSearching(true);
    setRunControls(true);
    search->start();
}

// The last hits are taken before the run is dropped. deleteLater is used because this slot runs
// from the run's own finished signal.
void SearchWindow::searchEnded() {
    search_->takeHits(*results_);
    search_->deleteLater();
    search_ = nullptr;
    showSearching(false);
    setRunControls(false);
}

// The table chooser, field list and result buttons are locked during a run. The start button stays
// enabled to stop the run, and the criterion, options and match case stay live because their
// changes are passed on to the run.
void SearchWindow::setRunControls(bool running) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             tableChooser_, fieldList_, switchDatabaseButton_, saveTextButton_,
             saveCommaDelimitedButton_, copyButton_, clearButton_}) {
        control->setEnabled(!running);
    }
    copySelectAction_->setEnabled(!running);
}

void SearchWindow::stopSearching() {
    if (search_) {
        search_->requestStop();
    }
}

void SearchWindow::saveCommaDelimited() {
    saveResults(resultsAction(), ResultsFileFormat::CommaDelimited);
}

void SearchWindow::copyResults() {
    copyResultsToClipboard(resultsAction());
}

void SearchWindow::copySelectStatements() {
    std::vector<qsizetype> rows;
    // Selection ranges can share rows, so rows are gathered, sorted and deduplicated: ranges of
    // rows 3 to 4 and 4 to 5 give 3, 4, 4, 5, then 3, 4, 5.
    for (const QItemSelectionRange& range : resultsView_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    copySelectForHits(resultsAction(), rows);
}

void SearchWindow::showResultsMenu(const QPoint& at) {
    // The menu entry is enabled only when something is selected.
    copySelectAction_->setEnabled(resultsView_->selectionModel()->hasSelection());
    // The list as the menu's parent: its accessible interface lists the open menu among its
    // children (see ResultsAccessible.h).
    QMenu menu(resultsView_);
    menu.setAccessibleName(QStringLiteral("Results"));
    menu.addAction(copySelectAction_);
    menu.exec(resultsView_->viewport()->mapToGlobal(at));
    // The shortcut works on whatever is selected then.
    copySelectAction_->setEnabled(!search_);
}

void SearchWindow::showHelp() {
    // The help text is shown inside the report's message step.
    ErrorReport report(reportsTo(context_.ui, this), kSearchHelpSteps);
    report.step(kSearchHelpSteps.line("message"), [&] {
        context_.ui.showMessage(
            this,
            QStringLiteral("'Search All Tables' Option is not applicable in 'Display entire row "
                           "in results' Option because tables may have different field names."),
            kAppTitle);
    });
}

void SearchWindow::switchDatabase() {
    ErrorReport report(reportsTo(context_.ui, this), kSwitchDatabaseSteps);
    // The login is shown before this window hides, each inside its own report step.
    report.step(kSwitchDatabaseSteps.line("showLogin"), [&] { login_.showLogin(); });
    report.step(kSwitchDatabaseSteps.line("hide"), [&] { hide(); });
}

void SearchWindow::saveText() {
    saveResults(resultsAction(), ResultsFileFormat::Text);
}

void SearchWindow::clearList() {
    clearResults(resultsAction());
}

void SearchWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // The run ends with the window, quietly: nothing it would still report is shown.
    delete std::exchange(search_, nullptr);
    endProgram();
}

}  // namespace fs
