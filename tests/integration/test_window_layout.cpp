#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

#include "support/AppFixture.h"

using fs::test::AppFixture;

namespace {

// The design is in twips; on screen 15 twips make a pixel.
int pixels(int twips) {
    return twips / 15;
}

QWidget* windowNamed(AppFixture& app, const QString& name) {
    if (name == QLatin1String("Form1")) {
        return app.login.get();
    }
    return &app.login->searchWindow();
}

QString captionOf(const QWidget* control) {
    if (const auto* frame = qobject_cast<const QGroupBox*>(control)) {
        return frame->title();
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    return QString();
}

// The widgets that take the focus with the Tab key, in the order Tab visits them, starting from
// `first`. Tab goes round, so only the order of the round matters here; which control has the
// focus when the window opens is a test of its own.
QStringList tabStops(QWidget* window, const QString& first) {
    QStringList names;
    for (QWidget* widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() & Qt::TabFocus) {
            names << (widget->objectName().isEmpty() ? widget->metaObject()->className()
                                                     : widget->objectName());
        }
    }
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

        const auto row = [](const char* window, const char* name, const char* kind,
                            const char* parent, const char* caption, QList<int> twips,
                            double points) {
            QTest::addRow("%s.%s", window, name)
                << QString(window) << QString(name) << QString(kind) << QString(parent)
                << QString(caption) << twips << points;
        };
        row("Form1", "Frame1", "QGroupBox", "Form1", "MySQL Login", {120, 120, 7800, 2865}, 9);
        row("Form1", "Label2", "QLabel", "Frame1", "Server:", {240, 405, 1095, 255}, 9);
        row("Form1", "Text1", "QLineEdit", "Frame1", "", {1320, 360, 4575, 345}, 9);
        row("Form1", "Label9", "QLabel", "Frame1", "Port:", {6000, 405, 495, 255}, 9);
        row("Form1", "Text5", "QLineEdit", "Frame1", "", {6480, 360, 1095, 345}, 9);
        row("Form1", "Label1", "QLabel", "Frame1", "Username:", {240, 885, 1095, 255}, 9);
        row("Form1", "Text2", "QLineEdit", "Frame1", "", {1320, 840, 6255, 345}, 9);
        row("Form1", "Label4", "QLabel", "Frame1", "Password:", {240, 1365, 1095, 255}, 9);
        row("Form1", "Text3", "QLineEdit", "Frame1", "", {1320, 1320, 6255, 345}, 9);
        row("Form1", "Label3", "QLabel", "Frame1", "Database:", {240, 1845, 975, 255}, 9);
        row("Form1", "Text4", "QLineEdit", "Frame1", "", {1320, 1800, 6255, 345}, 9);
        row("Form1", "PushButton5", "QPushButton", "Frame1", "Test Connection",
            {240, 2280, 3600, 405}, 11.25);
        row("Form1", "PushButton4", "QPushButton", "Frame1", "Help", {3960, 2280, 3600, 405},
            11.25);
        row("Form1", "PushButton3", "QPushButton", "Form1", "Next >", {120, 3120, 7800, 405},
            11.25);

        row("Form2", "Frame2", "QGroupBox", "Form2", "Table(s) To Search", {120, 120, 7800, 780},
            9);
        row("Form2", "Combo2", "QComboBox", "Frame2", "", {240, 300, 7320, 345}, 9);
        row("Form2", "ListView2", "QTreeWidget", "Form2", "", {120, 990, 7800, 1695}, 9);
        row("Form2", "Frame3", "QGroupBox", "Form2", "Records To Filter", {120, 2760, 7800, 780},
            9);
        row("Form2", "Combo1", "QComboBox", "Frame3", "", {240, 300, 7320, 345}, 9);
        row("Form2", "Frame1", "QGroupBox", "Form2", "Display Options", {120, 3600, 7800, 700}, 9);
        row("Form2", "Option2", "QRadioButton", "Frame1",
            "Display exact row and column data in results ", {240, 300, 4245, 240}, 9);
        row("Form2", "Option1", "QRadioButton", "Frame1", "Display entire row in results ",
            {4680, 300, 2895, 240}, 9);
        row("Form2", "Frame4", "QGroupBox", "Form2", "Match Options", {120, 4365, 7800, 700}, 9);
        row("Form2", "Check3", "QCheckBox", "Frame4", "Match case", {240, 300, 1410, 240}, 9);
        row("Form2", "PushButton1", "QPushButton", "Form2", "Start Searching",
            {120, 5190, 7800, 405}, 11.25);
        row("Form2", "PushButton5", "QPushButton", "Form2", "Switch MySQL Database",
            {120, 5715, 3840, 405}, 11.25);
        row("Form2", "PushButton4", "QPushButton", "Form2", "Help", {4080, 5715, 3840, 405}, 11.25);
        row("Form2", "ListView1", "QTreeView", "Form2", "", {120, 6240, 7800, 2310}, 9);
        row("Form2", "PushButton6", "QPushButton", "Form2", "Save Results As Text File",
            {120, 8655, 3855, 405}, 11.25);
        row("Form2", "PushButton2", "QPushButton", "Form2", "Save As Comma Delimited Text File",
            {4080, 8655, 3840, 405}, 11.25);
        row("Form2", "PushButton3", "QPushButton", "Form2", "Copy Results To Clipboard",
            {120, 9180, 3855, 405}, 11.25);
        row("Form2", "PushButton9", "QPushButton", "Form2", "Clear List", {4080, 9180, 3840, 405},
            11.25);
        row("Form2", "ProgressBar1", "QProgressBar", "Form2", "", {120, 9705, 7800, 405}, 9);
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
        const QList<QWidget*> named = form->findChildren<QWidget*>(name);
        QCOMPARE(named.size(), 1);
        const QWidget* control = named.first();
        QVERIFY2(control->inherits(kind.toLatin1()), control->metaObject()->className());
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(),
                 QRect(pixels(twips[0]), pixels(twips[1]), pixels(twips[2]), pixels(twips[3])));
        if (!caption.isEmpty()) {
            QCOMPARE(captionOf(control), caption);
        }
        QCOMPARE(control->font().family(), QStringLiteral("Arial"));
        QCOMPARE(control->font().pointSizeF(), points);
        // Only the login window's own font is regular; it shows nowhere but in the window.
        QVERIFY(control->font().bold());
    }

    void windowsHaveTheDesignedClientArea_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("twips");
        QTest::newRow("Form1") << "Form1" << QSize(8040, 3645);
        QTest::newRow("Form2") << "Form2" << QSize(8040, 10245);
    }
    void windowsHaveTheDesignedClientArea() {
        QFETCH(QString, window);
        QFETCH(QSize, twips);
        AppFixture app;
        QWidget* form = windowNamed(app, window);
        QCOMPARE(form->objectName(), window);
        QCOMPARE(form->size(), QSize(pixels(twips.width()), pixels(twips.height())));
    }

    void tabOrderFollowsTheDesign_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        // Frames, labels and the progress bar hold tab positions too but never take the focus.
        QTest::newRow("Form1") << "Form1"
                               << QStringList{"Text1", "Text5",       "Text2",       "Text3",
                                              "Text4", "PushButton5", "PushButton4", "PushButton3"};
        QTest::newRow("Form2") << "Form2"
                               << QStringList{"ListView1",   "Option1",     "Option2",
                                              "PushButton1", "PushButton5", "PushButton4",
                                              "PushButton2", "PushButton6", "PushButton9",
                                              "PushButton3", "Combo2",      "Combo1",
                                              "Check3",      "ListView2"};
    }
    void tabOrderFollowsTheDesign() {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        AppFixture app;
        QCOMPARE(tabStops(windowNamed(app, window), order.first()), order);
    }

    void firstTabStopHasTheFocusWhenTheWindowOpens_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Form1") << "Form1"
                               << "Text1";
        QTest::newRow("Form2") << "Form2"
                               << "ListView1";
    }
    void firstTabStopHasTheFocusWhenTheWindowOpens() {
        QFETCH(QString, window);
        QFETCH(QString, focus);
        AppFixture app;
        QWidget* form = windowNamed(app, window);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QVERIFY(form->focusWidget());
        QCOMPARE(form->focusWidget()->objectName(), focus);
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "test_window_layout.moc"
