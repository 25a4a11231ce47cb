#include "search/Form2.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTreeView>
#include <QTreeWidget>

#include "connection/LoginAccess.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "results/ResultsActions.h"
#include "results/ResultsModel.h"
#include "search/SearchRun.h"
#include "search/criteria/Criterion.h"
#include "shell/AppContext.h"
#include "shell/Chooser.h"
#include "shell/ErrorReport.h"
#include "shell/FaceColors.h"
#include "shell/Fonts.h"
#include "shell/Geometry.h"
#include "shell/ProgramEnd.h"
#include "shell/ProgramFiles.h"
#include "shell/WindowPointer.h"

namespace fs {
namespace {

QString trueFalse(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace

Form2::Form2(AppContext& context, LoginAccess& login)
    : QWidget(nullptr), context_(context), login_(login) {
    setObjectName(QStringLiteral("Form2"));
    pointer_ = new WindowPointer(*this);
    results_ = new ResultsModel(this);
    buildControls();
}

Form2::~Form2() = default;

void Form2::buildControls() {
    const QFont bold9 = arialFont(9, true);
    setFont(bold9);
    setFixedSize(twips(8040), twips(10245));

    Frame2 = place(new QGroupBox(QStringLiteral("Table(s) To Search"), this), "Frame2", 120, 120,
                   7800, 780);
    Combo2 = place(new QComboBox(Frame2), "Combo2", 240, 300, 7320, 345);
    ListView2 = place(new QTreeWidget(this), "ListView2", 120, 990, 7800, 1695);
    Frame3 = place(new QGroupBox(QStringLiteral("Records To Filter"), this), "Frame3", 120, 2760,
                   7800, 780);
    Combo1 = place(new QComboBox(Frame3), "Combo1", 240, 300, 7320, 345);
    Frame1 = place(new QGroupBox(QStringLiteral("Display Options"), this), "Frame1", 120, 3600,
                   7800, 700);
    Option2 = place(
        new QRadioButton(QStringLiteral("Display exact row and column data in results "), Frame1),
        "Option2", 240, 300, 4245, 240);
    Option1 = place(new QRadioButton(QStringLiteral("Display entire row in results "), Frame1),
                    "Option1", 4680, 300, 2895, 240);
    Frame4 =
        place(new QGroupBox(QStringLiteral("Match Options"), this), "Frame4", 120, 4365, 7800, 700);
    Check3 =
        place(new QCheckBox(QStringLiteral("Match case"), Frame4), "Check3", 240, 300, 1410, 240);
    PushButton1 = place(new QPushButton(QStringLiteral("Start Searching"), this), "PushButton1",
                        120, 5190, 7800, 405);
    PushButton5 = place(new QPushButton(QStringLiteral("Switch MySQL Database"), this),
                        "PushButton5", 120, 5715, 3840, 405);
    PushButton4 =
        place(new QPushButton(QStringLiteral("Help"), this), "PushButton4", 4080, 5715, 3840, 405);
    ListView1 = place(new QTreeView(this), "ListView1", 120, 6240, 7800, 2310);
    PushButton6 = place(new QPushButton(QStringLiteral("Save Results As Text File"), this),
                        "PushButton6", 120, 8655, 3855, 405);
    PushButton2 = place(new QPushButton(QStringLiteral("Save As Comma Delimited Text File"), this),
                        "PushButton2", 4080, 8655, 3840, 405);
    PushButton3 = place(new QPushButton(QStringLiteral("Copy Results To Clipboard"), this),
                        "PushButton3", 120, 9180, 3855, 405);
    PushButton9 = place(new QPushButton(QStringLiteral("Clear List"), this), "PushButton9", 4080,
                        9180, 3840, 405);
    ProgressBar1 = place(new QProgressBar(this), "ProgressBar1", 120, 9705, 7800, 405);

    // Each display option is selected only through selectOption, so that at load either may be
    // cleared on its own, as the stored options say.
    Option1->setAutoExclusive(false);
    Option2->setAutoExclusive(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Combo1->setEditable(false);
    Combo2->setEditable(false);
    Combo1->setMaxVisibleItems(22);

    ListView2->setColumnCount(1);
    ListView2->setRootIsDecorated(false);
    ListView2->setUniformRowHeights(true);
    ListView2->setFont(bold9);

    ListView1->setModel(results_);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setItemsExpandable(false);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->header()->setStretchLastSection(false);
    ListView1->setFont(bold9);
    connect(results_, &ResultsModel::columnsChanged, this, &Form2::applyColumnWidths);

    const std::initializer_list<QPushButton*> buttons = {
        PushButton1, PushButton2, PushButton3, PushButton4, PushButton5, PushButton6, PushButton9};
    for (QPushButton* button : buttons) {
        button->setFont(arialFont(11.25, true));
        button->setAutoDefault(false);
        pointer_->watch(button, WindowPointer::Hover::Hand);
    }
    for (QGroupBox* widget : {Frame1, Frame2, Frame3, Frame4}) {
        pointer_->watch(widget, WindowPointer::Hover::Arrow);
        widget->setFocusPolicy(Qt::NoFocus);
        setBackground(*widget, Qt::white);
    }
    // Styled frames do not hand their font down, so everything in them gets it explicitly.
    for (QWidget* widget : std::initializer_list<QWidget*>{Frame1, Frame2, Frame3, Frame4, Combo1,
                                                           Combo2, Option1, Option2, Check3}) {
        widget->setFont(bold9);
    }
    pointer_->watch(ListView1->viewport(), WindowPointer::Hover::Arrow);
    pointer_->watch(ListView2->viewport(), WindowPointer::Hover::Arrow);

    const QList<QWidget*> order = {ListView1,   Option1,     Option2,     PushButton1, PushButton5,
                                   PushButton4, PushButton2, PushButton6, PushButton9, PushButton3,
                                   Combo2,      Combo1,      Check3,      ListView2};
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    // setTabOrder fixes the round but not where it starts; the results list, first in the round,
    // takes the focus when the window opens.
    ListView1->setFocus();
    ProgressBar1->setFocusPolicy(Qt::NoFocus);

    connect(Combo1, &QComboBox::activated, this, &Form2::Combo1_Click);
    connect(Combo2, &QComboBox::activated, this, &Form2::Combo2_Click);
    connect(Option1, &QRadioButton::clicked, this, &Form2::Option1_Click);
    connect(Option2, &QRadioButton::clicked, this, &Form2::Option2_Click);
    connect(Check3, &QCheckBox::stateChanged, this, &Form2::Check3_Click);
    connect(PushButton1, &QPushButton::clicked, this, &Form2::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form2::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form2::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form2::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form2::PushButton5_Click);
    connect(PushButton6, &QPushButton::clicked, this, &Form2::PushButton6_Click);
    connect(PushButton9, &QPushButton::clicked, this, &Form2::PushButton9_Click);
}

void Form2::Form_Load() {
    ApplyFaceColors(*this);
    setWindowIcon(QApplication::windowIcon());
    const QString handCursor = context_.programFolder + QLatin1String(kHandCursorTail);
    if (FileExists(handCursor)) {
        pointer_->loadHandCursor(handCursor);
    }
    setWindowTitle(kAppTitle);
    results_->clearColumns();
    results_->addColumn(QStringLiteral("Results"), 7000);
    Combo1->addItems(criteria::criterionDisplayTexts());

    // A hand-edited store must not break the window: unreadable values give the defaults.
    const SettingsStore& settings = context_.settings;
    int criterion = settings.readInteger(keys::kCombo, 0);
    if (criterion < 0 || criterion >= Combo1->count()) {
        criterion = 0;
    }
    chooseRow(*Combo1, criterion);
    if (settings.readBoolean(keys::kOption1, false)) {
        selectOption(Option1);
    } else {
        Option1->setChecked(false);
    }
    if (settings.readBoolean(keys::kOption2, true)) {
        selectOption(Option2);
    } else {
        Option2->setChecked(false);
    }
    const int matchCase = settings.readInteger(keys::kMatchCase, 0);
    if (matchCase == 2) {
        Check3->setTristate(true);
        Check3->setCheckState(Qt::PartiallyChecked);
    } else {
        Check3->setCheckState(matchCase == 1 ? Qt::Checked : Qt::Unchecked);
    }

    ListView2->setHeaderLabels({QStringLiteral("Field(s)")});
    ListView2->header()->resizeSection(0, twips(5300));
    CenterWindow(*this);
}

DiscoveryContext Form2::discoveryContext() {
    return DiscoveryContext{context_.ui, this, [this] { return login_.profile(); }};
}

void Form2::applyColumnWidths() {
    const auto& columns = results_->columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        ListView1->header()->resizeSection(int(i), twips(columns[i].widthTwips));
    }
}

void Form2::applyEntireRowRule() {
    const bool unavailable =
        Combo2->currentText() == kSearchAllTables ||
        Combo1->currentText().contains(QLatin1String("before"), Qt::CaseInsensitive) ||
        Combo1->currentText().contains(QLatin1String("after"), Qt::CaseInsensitive);
    if (unavailable) {
        Option1->setEnabled(false);
        selectOption(Option2);
    } else {
        Option1->setEnabled(true);
    }
}

void Form2::selectOption(QRadioButton* option) {
    QRadioButton* other = option == Option1 ? Option2 : Option1;
    option->setChecked(true);
    other->setChecked(false);
    writeOptionKeys();
}

void Form2::writeOptionKeys() {
    context_.settings.write(keys::kOption1, trueFalse(Option1->isChecked()));
    context_.settings.write(keys::kOption2, trueFalse(Option2->isChecked()));
}

void Form2::Combo1_Click() {
    context_.settings.write(keys::kCombo, QString::number(Combo1->currentIndex()));
    applyEntireRowRule();
}

void Form2::Combo2_Click() {
    results_->clearRows();
    applyEntireRowRule();
    const QString table = Combo2->currentText();
    if (table != kSearchAllTables) {
        ListFields(table, *ListView2, *pointer_, discoveryContext());
    }
}

// A click on an option always leaves it selected, as with option buttons anywhere.
void Form2::Option1_Click() {
    selectOption(Option1);
}
void Form2::Option2_Click() {
    selectOption(Option2);
}

void Form2::Check3_Click() {
    // A stored greyed state shows at load, but a click only ever ticks or clears.
    if (Check3->checkState() != Qt::PartiallyChecked) {
        Check3->setTristate(false);
    }
    const int value = Check3->checkState() == Qt::Checked            ? 1
                      : Check3->checkState() == Qt::PartiallyChecked ? 2
                                                                     : 0;
    context_.settings.write(keys::kMatchCase, QString::number(value));
}

void Form2::PushButton1_Click() {
    // The window stays live during a run; a second press while one runs is ignored.
    if (searching_) {
        return;
    }
    searching_ = true;
    const auto done = qScopeGuard([this] { searching_ = false; });
    SearchRun(*this).execute();
}

void Form2::PushButton2_Click() {
    saveResults({context_.ui, this, *pointer_, *results_}, ResultsFileFormat::CommaDelimited);
}

void Form2::PushButton3_Click() {
    copyResultsToClipboard({context_.ui, this, *pointer_, *results_});
}

void Form2::PushButton4_Click() {
    ErrorReport report(context_.ui, this, QStringLiteral("Form2.PushButton4_Click"));
    report.step(100, [&] {
        context_.ui.showMessage(
            this,
            QStringLiteral("'Search All Tables' Option is not applicable in 'Display entire row "
                           "in results' Option because tables may have different field names."),
            kAppTitle);
    });
}

void Form2::PushButton5_Click() {
    ErrorReport report(context_.ui, this, QStringLiteral("Form2.PushButton5_Click"));
    report.step(100, [&] { login_.showLogin(); });
    report.step(102, [&] { hide(); });
}

void Form2::PushButton6_Click() {
    saveResults({context_.ui, this, *pointer_, *results_}, ResultsFileFormat::Text);
}

void Form2::PushButton9_Click() {
    clearResults({context_.ui, this, *pointer_, *results_});
}

void Form2::closeEvent(QCloseEvent* event) {
    event->accept();
    endProgram();
}

}  // namespace fs
