/*
 * Checks the program's two windows against a design given in twips. For each listed control it
 * checks the type, parent, geometry, caption and font, and for each window the client-area size,
 * the header settings of the two lists, the Tab order and the control that has the focus on
 * opening. Every test function builds a fresh AppFixture, so no row sees state left by another.
 * Each data-driven test pairs a _data slot, which adds columns and rows, with a slot that fetches
 * them by the same names and types.
 */
#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QtTest>

#include "gui/shell/WindowCentring.h"
#include "support/AppFixture.h"
#include "support/WindowChecks.h"

using fs::test::AppFixture;
using fs::test::captionOf;

namespace {

// The design is in twips; on screen 15 twips make a pixel.
int pixels(int twips) {
    // Integer division drops any remainder: 2865 twips give exactly 191 pixels, while 5300 give
    // 353 rather than 353.33, so every expected value in these tests is truncated the same way.
    return twips / 15;
}

// Only "loginWindow" selects the login window; any other name, a misspelt one included, gives the
// search window, which is why windowsHaveTheDesignedClientArea also compares the object name.
QWidget* windowNamed(AppFixture& app, const QString& name) {
    if (name == QLatin1String("loginWindow")) {
        return app.login;
    }
    return &app.program->searchWindow();
}

// The widgets that take the focus with the Tab key, in the order Tab visits them, starting from
// `first`. Tab goes round, so only the order of the round matters here; which control has the
// focus when the window opens is a test of its own.
QStringList tabStops(QWidget* window, const QString& first) {
    // Walks the focus chain from the window's successor until it comes back to the window, keeping
    // only widgets whose policy includes Tab focus; a widget without an object name is listed by
    // its class name, so an unexpected nameless stop still shows in a failed comparison.
    QStringList names;
    for (QWidget* widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() & Qt::TabFocus) {
            names << (widget->objectName().isEmpty() ? widget->metaObject()->className()
                                                     : widget->objectName());
        }
    }
    // Rotates the round so it starts at `first`: for [a, b, c, d] with `first` c, indexOf gives 2
    // and the result is [c, d] + [a, b]. When `first` is absent, indexOf gives -1, which is
    // clamped to 0, and the list comes back unrotated.
    const qsizetype start = std::max<qsizetype>(names.indexOf(first), 0);
    return names.mid(start) + names.first(start);
}

}  // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controlsSitWhereTheDesignPutsThem_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QList<int>>("twips");  // left, top, width, height
        QTest::addColumn<double>("points");

        // Tags each row as window.name, such as loginWindow.serverEdit; the values are streamed in
        // the order of the addColumn calls above, which is the order QFETCH expects.
        const auto row = [](const char* window, const char* name, const char* kind,
                            const char* parent, const char* caption, QList<int> twips,
                            double points) {
            QTest::addRow("%s.%s", window, name)
                << QString(window) << QString(name) << QString(kind) << QString(parent)
                << QString(caption) << twips << points;
        };
        // Coordinates are relative to the parent widget: controls inside loginFrame start 240
        // twips (16 pixels) from the frame's left edge, not the window's.
        row("loginWindow", "loginFrame", "QGroupBox", "loginWindow", "MySQL Login",
            {120, 120, 7800, 2865}, 9);
        row("loginWindow", "serverLabel", "QLabel", "loginFrame", "Server:", {240, 405, 1095, 255},
            9);
        row("loginWindow", "serverEdit", "QLineEdit", "loginFrame", "", {1320, 360, 4575, 345}, 9);
        row("loginWindow", "portLabel", "QLabel", "loginFrame", "Port:", {6000, 405, 495, 255}, 9);
        row("loginWindow", "portEdit", "QLineEdit", "loginFrame", "", {6480, 360, 1095, 345}, 9);
        row("loginWindow", "userLabel", "QLabel", "loginFrame", "Username:", {240, 885, 1095, 255},
            9);
        row("loginWindow", "userEdit", "QLineEdit", "loginFrame", "", {1320, 840, 6255, 345}, 9);
        row("loginWindow", "passwordLabel", "QLabel", "loginFrame",
            "Password:", {240, 1365, 1095, 255}, 9);
        row("loginWindow", "passwordEdit", "QLineEdit", "loginFrame", "", {1320, 1320, 6255, 345},
            9);
        row("loginWindow", "databaseLabel", "QLabel", "loginFrame",
            "Database:", {240, 1845, 975, 255}, 9);
        row("loginWindow", "databaseEdit", "QLineEdit", "loginFrame", "", {1320, 1800, 6255, 345},
            9);
        row("loginWindow", "testConnectionButton", "QPushButton", "loginFrame", "Test Connection",
            {240, 2280, 3600, 405}, 11.25);
        row("loginWindow", "helpButton", "QPushButton", "loginFrame", "Help",
            {3960, 2280, 3600, 405}, 11.25);
        row("loginWindow", "nextButton", "QPushButton", "loginWindow", "Next >",
            {120, 3120, 7800, 405}, 11.25);

        // A name may appear in both windows, as helpButton does, because each row searches only
        // the window it names.
        row("searchWindow", "tablesFrame", "QGroupBox", "searchWindow", "Table(s) To Search",
            {120, 120, 7800, 780}, 9);
        row("searchWindow", "tableChooser", "QComboBox", "tablesFrame", "", {240, 300, 7320, 345},
            9);
        row("searchWindow", "fieldList", "QTreeWidget", "searchWindow", "", {120, 990, 7800, 1695},
            9);
        row("searchWindow", "criterionFrame", "QGroupBox", "searchWindow", "Records To Filter",
            {120, 2760, 7800, 780}, 9);
        row("searchWindow", "criterionChooser", "QComboBox", "criterionFrame", "",
            {240, 300, 7320, 345}, 9);
        row("searchWindow", "displayFrame", "QGroupBox", "searchWindow", "Display Options",
            {120, 3600, 7800, 700}, 9);
        row("searchWindow", "exactCellOption", "QRadioButton", "displayFrame",
            "Display exact row and column data in results ", {240, 300, 4245, 240}, 9);
        row("searchWindow", "entireRowOption", "QRadioButton", "displayFrame",
            "Display entire row in results ", {4680, 300, 2895, 240}, 9);
        row("searchWindow", "matchFrame", "QGroupBox", "searchWindow", "Match Options",
            {120, 4365, 7800, 700}, 9);
        row("searchWindow", "matchCase", "QCheckBox", "matchFrame", "Match case",
            {240, 300, 1410, 240}, 9);
        row("searchWindow", "startButton", "QPushButton", "searchWindow", "Start Searching",
            {120, 5190, 7800, 405}, 11.25);
        row("searchWindow", "switchDatabaseButton", "QPushButton", "searchWindow",
            "Switch MySQL Database", {120, 5715, 3840, 405}, 11.25);
        row("searchWindow", "helpButton", "QPushButton", "searchWindow", "Help",
            {4080, 5715, 3840, 405}, 11.25);
        row("searchWindow", "resultsView", "QTreeView", "searchWindow", "", {120, 6240, 7800, 2310},
            9);
        row("searchWindow", "saveTextButton", "QPushButton", "searchWindow",
            "Save Results As Text File", {120, 8655, 3855, 405}, 11.25);
        row("searchWindow", "saveCommaDelimitedButton", "QPushButton", "searchWindow",
            "Save As Comma Delimited Text File", {4080, 8655, 3840, 405}, 11.25);
        row("searchWindow", "copyButton", "QPushButton", "searchWindow",
            "Copy Results To Clipboard", {120, 9180, 3855, 405}, 11.25);
        row("searchWindow", "clearButton", "QPushButton", "searchWindow", "Clear List",
            {4080, 9180, 3840, 405}, 11.25);
        row("searchWindow", "progressBar", "QProgressBar", "searchWindow", "",
            {120, 9705, 7800, 405}, 9);
    }
    void controlsSitWhereTheDesignPutsThem() {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QString, caption);
        QFETCH(QList<int>, twips);
        QFETCH(double, points);

        AppFixture app;
        QWidget* form = windowNamed(app, window);
        // findChildren searches all descendants, so a count of one proves the name is unique in
        // the whole window, not just under its parent.
        const QList<QWidget*> named = form->findChildren<QWidget*>(name);
        QCOMPARE(named.size(), 1);
        const QWidget* control = named.first();
        // inherits also accepts subclasses of `kind`; on failure the message shows the control's
        // actual class.
        QVERIFY2(control->inherits(kind.toLatin1()), control->metaObject()->className());
        QCOMPARE(control->parentWidget()->objectName(), parent);
        // geometry() is in the parent's coordinates; for serverEdit, {1320, 360, 4575, 345} twips
        // become QRect(88, 24, 305, 23).
        QCOMPARE(control->geometry(),
                 QRect(pixels(twips[0]), pixels(twips[1]), pixels(twips[2]), pixels(twips[3])));
        // Rows with an empty caption (the edits, combo boxes, lists and the progress bar) skip the
        // caption check.
        if (!caption.isEmpty()) {
            QCOMPARE(captionOf(control), caption);
        }
        QCOMPARE(control->font().family(), QStringLiteral("Arial"));
        QCOMPARE(control->font().pointSizeF(), points);
        // Only the login window's own font is regular; it shows nowhere but in the window.
        QVERIFY(control->font().bold());
    }

    // The expected point centres the 544 x 711 frame in the rectangle: 100 + (1000 - 544) / 2 =
    // 328, and (800 - 711) / 2 = 44.5, taken as 44.
    void centringCountsTheFrame() {
        // A 536 x 683 client area in a frame of 4 pixels, 24 at the top: 544 x 711 in all.
        QCOMPARE(fs::centredFramePosition(QRect(100, 0, 1000, 800), QSize(536, 683),
                                          QMargins(4, 24, 4, 4)),
                 QPoint(328, 44));
    }

    void listColumnsKeepTheirWidthsAndPlaces() {
        AppFixture app;
        QWidget& window = app.program->searchWindow();
        // The window is shown and exposed before its headers are read, so the widths checked are
        // those of the laid-out view.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QHeaderView* fields = window.findChild<QTreeWidget*>("fieldList")->header();
        const QHeaderView* results = window.findChild<QTreeView*>("resultsView")->header();
        // Only the first field column has its width checked: 5300 twips truncate to 353 pixels.
        QCOMPARE(fields->sectionSize(0), pixels(5300));
        QVERIFY(!fields->sectionsMovable());
        QVERIFY(!results->sectionsMovable());
    }

    void windowsHaveTheDesignedClientArea_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("twips");
        QTest::newRow("loginWindow") << "loginWindow" << QSize(8040, 3645);
        QTest::newRow("searchWindow") << "searchWindow" << QSize(8040, 10245);
    }
    void windowsHaveTheDesignedClientArea() {
        QFETCH(QString, window);
        QFETCH(QSize, twips);
        AppFixture app;
        QWidget* form = windowNamed(app, window);
        QCOMPARE(form->objectName(), window);
        // size() excludes the window frame, so it is the client area: 8040 x 3645 twips give 536 x
        // 243 pixels, and 8040 x 10245 give 536 x 683.
        QCOMPARE(form->size(), QSize(pixels(twips.width()), pixels(twips.height())));
    }

    void tabOrderFollowsTheDesign_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        // Frames, labels and the progress bar hold tab positions too but never take the focus.
        QTest::newRow("loginWindow")
            << "loginWindow" << QStringList{"serverEdit",   "portEdit",     "userEdit",
                                            "passwordEdit", "databaseEdit", "testConnectionButton",
                                            "helpButton",   "nextButton"};
        // The order is compared as a round, so this list must name every Tab stop of the window
        // exactly once; putting resultsView first only picks where the rotation begins.
        QTest::newRow("searchWindow") << "searchWindow"
                                      << QStringList{"resultsView",
                                                     "entireRowOption",
                                                     "exactCellOption",
                                                     "startButton",
                                                     "switchDatabaseButton",
                                                     "helpButton",
                                                     "saveCommaDelimitedButton",
                                                     "saveTextButton",
                                                     "clearButton",
                                                     "copyButton",
                                                     "tableChooser",
                                                     "criterionChooser",
                                                     "matchCase",
                                                     "fieldList"};
    }
    void tabOrderFollowsTheDesign() {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        AppFixture app;
        // order.first() is the starting point passed to tabStops, so both lists begin at the same
        // control, and any missing, extra or misplaced stop makes them differ.
        QCOMPARE(tabStops(windowNamed(app, window), order.first()), order);
    }

    void firstTabStopHasTheFocusWhenTheWindowOpens_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("focus");
        QTest::newRow("loginWindow") << "loginWindow"
                                     << "serverEdit";
        QTest::newRow("searchWindow") << "searchWindow"
                                      << "resultsView";
    }
    void firstTabStopHasTheFocusWhenTheWindowOpens() {
        QFETCH(QString, window);
        QFETCH(QString, focus);
        AppFixture app;
        QWidget* form = windowNamed(app, window);
        // The window must be shown and active before it has a focus widget to check; the QVERIFY
        // on focusWidget stops the test before a null pointer would be dereferenced.
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QVERIFY(form->focusWidget());
        QCOMPARE(form->focusWidget()->objectName(), focus);
    }
};

// QTEST_MAIN supplies main() with an application object and runs each private slot as a test; the
// moc include is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(WindowLayoutTest)
#include "test_window_layout.moc"
