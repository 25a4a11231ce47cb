/*
 * Tests the splash window that can open at startup, and the helper that waits for a given time.
 * The tests cover how the window lays out a picture, when showSplash opens it, how the check box
 * writes the show-again setting, and that it comes before the login window. Each showSplash test
 * gets its own temporary program folder, settings file and context from Setup. runShowSplash arms
 * a zero-delay single-shot timer before it calls showSplash. That timer can only fire once
 * showSplash is waiting, so the probe records the visible splash and can act on it before it
 * closes.
 */
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "core/settings/SettingsStore.h"
#include "gui/shell/AppContext.h"
#include "gui/shell/SplashWindow.h"
#include "gui/shell/WaitSeconds.h"
#include "support/AppFixture.h"
#include "support/Controls.h"
#include "support/ScriptedUi.h"

using fs::SplashWindow;
using fs::test::bottomBorder;
using fs::test::hideNextTime;
using fs::test::leftBorder;
using fs::test::picture;
using fs::test::rightBorder;
using fs::test::ScriptedUi;
using fs::test::topBorder;

namespace {

// Fills the picture with one solid colour so that a grabbed pixel inside it can be compared with
// Qt::darkCyan. A failed QVERIFY returns only from this helper, so the caller keeps running after
// recording the failure.
void writePicture(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "PNG"));
}

// Returns the first top-level SplashWindow that is visible, or null. The probe uses it while
// showSplash is waiting, and the tests use it afterwards to check that the window has closed.
SplashWindow* visibleSplash() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* splash = qobject_cast<SplashWindow*>(widget); splash && splash->isVisible()) {
            return splash;
        }
    }
    return nullptr;
}

// Adds user and system CPU time of this process, with seconds and microseconds summed separately.
// For example, 1 s 600000 µs plus 0 s 500000 µs gives 1 + 1.1 = 2.1 seconds.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A program folder, settings store and context of their own.
struct Setup {
    // Must stay the first member, because settings and context are built from its paths in
    // declaration order.
    QTemporaryDir dir;
    ScriptedUi ui;
    fs::SettingsStore settings{dir.filePath("settings.conf")};
    // The 0.3 is the default splash time in seconds; some tests overwrite splashSeconds before
    // calling showSplash.
    fs::AppContext context{ui, settings, dir.filePath("program"), 0.3};

    // Creates the Splash folder so that a test only has to add pictures; the "missing" case
    // deletes it again.
    Setup() { QDir().mkpath(context.programFolder + "/Splash"); }
    QString splashFolder() const { return context.programFolder + "/Splash/"; }
};

// What showSplash showed, seen from inside its wait.
struct Seen {
    bool shown = false;
    QString title;
    QSize size;
    QSize picture;
};

// If no splash is visible when the probe fires, seen.shown stays false and during is never called.
// Otherwise during runs while the window is still up, so clicks made there reach the live window.
Seen runShowSplash(fs::AppContext& context, const std::function<void(SplashWindow&)>& during = {}) {
    Seen seen;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (SplashWindow* splash = visibleSplash()) {
            seen.shown = true;
            seen.title = splash->windowTitle();
            seen.size = splash->size();
            // The pixmap size shows which file was loaded, which is how firstPictureByNameIsShown
            // tells the pictures apart.
            seen.picture = picture(*splash)->pixmap().size();
            if (during) {
                during(*splash);
            }
        }
    });
    probe.start(0);
    fs::showSplash(context);
    return seen;
}

}  // namespace

class SplashTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // At 15 twips to a pixel, 400 by 300 px is 6000 by 4500 twips, and adding the strip gives 4800
    // twips, or 320 px.
    void windowFitsAPictureOf400By300() {
        QTemporaryDir dir;
        writePicture(dir.filePath("p.png"), 400, 300);
        fs::SettingsStore settings(dir.filePath("settings.conf"));
        SplashWindow splash(settings);
        QVERIFY(splash.loadPicture(dir.filePath("p.png")));

        // 6000 by 4500 twips plus the 300-twip strip: 6000 by 4800 twips.
        QCOMPARE(splash.size(), QSize(400, 320));
        QCOMPARE(picture(splash)->geometry(), QRect(0, 0, 400, 320));
        QCOMPARE(picture(splash)->pixmap().size(), QSize(400, 300));
        // Top at 4800 - 375 - 20 = 4405 twips; left 120, width 4215, height 375 as designed
        // (15 twips to a pixel).
        QCOMPARE(hideNextTime(splash)->geometry(), QRect(8, 293, 281, 25));
        // The box spans rows 293 to 317, inside the strip that begins at row 300. The top of 4405
        // twips is 293.67 px and comes out as 293.
        QVERIFY(hideNextTime(splash)->geometry().bottom() < splash.height());
        QCOMPARE(hideNextTime(splash)->text(), QString("Hide this at next startup"));
        QCOMPARE(hideNextTime(splash)->font().family(), QString("Arial"));
        QCOMPARE(hideNextTime(splash)->font().pointSizeF(), 9.0);
        QVERIFY(hideNextTime(splash)->font().bold());
        QVERIFY(!hideNextTime(splash)->isChecked());
        QCOMPARE(splash.windowTitle(), QString("Fieldsifter"));

        // Border lines along the four edges, clipped by the window.
        QCOMPARE(leftBorder(splash)->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(leftBorder(splash)->width(), 1);
        // The border lines may be longer than the window, so only their lower bound is checked.
        QVERIFY(leftBorder(splash)->height() >= 320);
        QCOMPARE(topBorder(splash)->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(topBorder(splash)->height(), 1);
        QVERIFY(topBorder(splash)->width() >= 400);
        // Column 399 is the last column of a window that is 400 wide; the same holds for row 319
        // below.
        QCOMPARE(rightBorder(splash)->geometry().topLeft(), QPoint(399, 0));
        QCOMPARE(rightBorder(splash)->width(), 1);
        QCOMPARE(bottomBorder(splash)->geometry().topLeft(), QPoint(0, 319));
        QCOMPARE(bottomBorder(splash)->height(), 1);

        // As drawn: the picture, the white strip and check box background, the black borders.
        splash.show();
        // grab() renders the window after show(), so borders, strip and check box are all painted
        // over the picture.
        const QImage drawn = splash.grab().toImage();
        QCOMPARE(drawn.size(), QSize(400, 320));
        QCOMPARE(drawn.pixelColor(200, 150), QColor(Qt::darkCyan));
        QCOMPARE(drawn.pixelColor(350, 310), QColor(Qt::white));  // strip right of the check box
        QCOMPARE(drawn.pixelColor(270, 310), QColor(Qt::white));  // check box, right of its text
        QCOMPARE(drawn.pixelColor(0, 150), QColor(Qt::black));
        QCOMPARE(drawn.pixelColor(200, 0), QColor(Qt::black));
        QCOMPARE(drawn.pixelColor(399, 150), QColor(Qt::black));
        QCOMPARE(drawn.pixelColor(200, 319), QColor(Qt::black));
    }

    void unreadablePictureIsRefused() {
        QTemporaryDir dir;
        QFile file(dir.filePath("broken.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        fs::SettingsStore settings(dir.filePath("settings.conf"));
        SplashWindow splash(settings);
        QVERIFY(!splash.loadPicture(file.fileName()));
    }

    void showsWhenSwitchedOnAndAPictureIsThere_data() {
        // Only 1 and -1 keep the splash hidden; an absent key, 0 and a non-number all let it show.
        QTest::addColumn<QString>("showAgain");  // "<absent>" leaves the key out
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << "<absent>" << true;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("-1") << "-1" << false;
        QTest::newRow("not a number reads as 0") << "yes" << true;
    }

    void showsWhenSwitchedOnAndAPictureIsThere() {
        QFETCH(QString, showAgain);
        QFETCH(bool, shown);
        Setup setup;
        writePicture(setup.splashFolder() + "a.png", 120, 80);
        if (showAgain != "<absent>") {
            setup.settings.write(fs::keys::kShowAgain, showAgain);
        }
        // A splash shown by mistake would wait 30 s and break the 5000 ms bound below.
        setup.context.splashSeconds = shown ? 0.3 : 30.0;

        QElapsedTimer clock;
        clock.start();
        const Seen seen = runShowSplash(setup.context);
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(seen.shown, shown);
        if (shown) {
            // The wait lasts at least splashSeconds, which is 0.3 s here.
            QVERIFY2(elapsed >= 300, qPrintable(QString::number(elapsed)));
            QCOMPARE(seen.title, QString("Fieldsifter"));
            // A 120 by 80 picture plus the 20 px strip gives 120 by 100.
            QCOMPARE(seen.size, QSize(120, 100));
        } else {
            QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
        }
        QVERIFY(!visibleSplash());
        // Showing or skipping the splash puts no message in front of the user.
        QVERIFY(setup.ui.messages.isEmpty());
    }

    void noPictureNoSplash_data() {
        QTest::addColumn<QString>("folderState");
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("empty folder") << "empty";
        QTest::newRow("only a subfolder") << "subfolder";
        QTest::newRow("unreadable picture") << "broken";
    }

    // Covers a missing folder, an empty folder, a folder named like a picture, and a file that
    // does not decode. The 30 s splash time makes any wrong showing fail the 5000 ms check.
    void noPictureNoSplash() {
        QFETCH(QString, folderState);
        Setup setup;
        if (folderState == "missing") {
            QVERIFY(QDir(setup.splashFolder()).removeRecursively());
        } else if (folderState == "subfolder") {
            QVERIFY(QDir().mkdir(setup.splashFolder() + "a.png"));
        } else if (folderState == "broken") {
            QFile file(setup.splashFolder() + "a.png");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("garbage");
        }
        setup.context.splashSeconds = 30.0;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!runShowSplash(setup.context).shown);
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(setup.ui.messages.isEmpty());
        // When nothing is shown, nothing may write the show-again key either.
        QVERIFY(!setup.settings.contains(fs::keys::kShowAgain));
    }

    // The pictures are written b, a, c, yet a.png is loaded, so the choice follows file names and
    // not the order the files were written in.
    void firstPictureByNameIsShown() {
        Setup setup;
        writePicture(setup.splashFolder() + "b.png", 200, 50);
        writePicture(setup.splashFolder() + "a.png", 400, 300);
        writePicture(setup.splashFolder() + "c.png", 10, 10);
        const Seen seen = runShowSplash(setup.context);
        QVERIFY(seen.shown);
        QCOMPARE(seen.picture, QSize(400, 300));
        QCOMPARE(seen.size, QSize(400, 320));
    }

    // Each click toggles the box and writes at once, giving 1, 0, 1. x = 8 at half height lands on
    // the indicator side of the box.
    void everyClickOnTheCheckBoxWritesShowAgain() {
        Setup setup;
        writePicture(setup.splashFolder() + "a.png", 400, 300);
        QStringList written;
        const Seen seen = runShowSplash(setup.context, [&](SplashWindow& splash) {
            for (int click = 0; click < 3; ++click) {
                QTest::mouseClick(hideNextTime(splash), Qt::LeftButton, {},
                                  QPoint(8, hideNextTime(splash)->height() / 2));
                written << setup.settings.readText(fs::keys::kShowAgain, "<absent>");
            }
        });
        QVERIFY(seen.shown);
        // The last click leaves the value at 1, so the following call must not show the splash.
        QCOMPARE(written, QStringList({"1", "0", "1"}));

        // Switched off now: the next start shows nothing.
        QVERIFY(!runShowSplash(setup.context).shown);
    }

    // The probe fires during the splash wait inside load(), which is before the login window has
    // been shown.
    void startupShowsTheSplashBeforeTheLoginWindow() {
        fs::test::AppFixture app;
        QDir().mkpath(app.programFolder() + "/Splash");
        writePicture(app.programFolder() + "/Splash/logo.png", 300, 200);
        bool loginVisibleDuringSplash = true;
        QTimer probe;
        probe.setSingleShot(true);
        bool splashSeen = false;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            splashSeen = visibleSplash() != nullptr;
            loginVisibleDuringSplash = app.login->isVisible();
        });
        probe.start(0);
        QVERIFY(app.load());
        QVERIFY(splashSeen);
        QVERIFY(!loginVisibleDuringSplash);
        QVERIFY(app.login->isVisible());
        QVERIFY(!visibleSplash());
    }

    // The 50 ms timer can only run if WaitSeconds processes events. Less than 0.2 s of CPU over a
    // 0.5 s wait rules out a busy loop. The 3000 ms upper bound leaves room for a slow machine.
    void waitSecondsProcessesEventsWithoutSpinning() {
        bool timerRan = false;
        QTimer::singleShot(50, [&] { timerRan = true; });
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = cpuSeconds();
        fs::WaitSeconds(0.5);
        const double cpu = cpuSeconds() - cpuBefore;
        const qint64 elapsed = clock.elapsed();

        QVERIFY(timerRan);
        QVERIFY2(elapsed >= 500 && elapsed < 3000, qPrintable(QString::number(elapsed)));
        QVERIFY2(cpu < 0.2, qPrintable(QString::number(cpu)));
    }

    // Zero and negative times must both return at once; together they must take under 100 ms.
    void waitOfNothingReturnsAtOnce() {
        QElapsedTimer clock;
        clock.start();
        fs::WaitSeconds(0);
        fs::WaitSeconds(-1);
        QVERIFY(clock.elapsed() < 100);
    }

    // The ":/" path reads the icon from the resources built into the executable, not from the
    // disk.
    void applicationIconIsBuiltIn() {
        QVERIFY(QFile::exists(":/fieldsifter.svg"));
        QFile icon(":/fieldsifter.svg");
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QVERIFY(icon.readAll().contains("<svg"));
    }
};

// QTEST_MAIN creates the QApplication that the widget tests need.
QTEST_MAIN(SplashTest)
#include "test_splash.moc"
