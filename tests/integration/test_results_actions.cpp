/*
 * Tests the results list's actions against a running search window: Copy Results To Clipboard, the
 * two saves (comma-delimited and text, both of the first column only), Clear List, and the list's
 * context menu as assistive technology sees it. Most tests build a Program, fill its results model
 * directly, script the fixture's ui (queued save answers, queued Yes/No answers, and the
 * onProcessEvents hook), click one window button, then check the recorded clipboard, messages,
 * dialogs and pointer, and the bytes left on disk. The hook runs each time the code under test
 * yields, so tests use it to sample the pointer mid-save or to click Clear List partway through.
 * Several tests change process-wide state (file size limit, SIGXFSZ handler, effective ids, a
 * mount, the immutable flag) and undo it in scope guards or destructors. The last three tests call
 * CopyListToClipboard directly with a standalone model and ScriptedUi.
 */
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <csignal>

#include "core/Failure.h"
#include "core/results/ResultsModel.h"
#include "gui/results/ResultsActions.h"
#include "gui/shell/WindowPointer.h"
#include "support/AppFixture.h"
#include "support/Controls.h"

using fs::MousePointer;
using fs::UiServices;
using fs::test::AppFixture;
using fs::test::clearButton;
using fs::test::copyButton;
using fs::test::resultsView;
using fs::test::saveCommaDelimitedButton;
using fs::test::saveTextButton;

namespace {

// Exact expected text of the message after a copy; its lines are separated by two bare carriage
// returns, so it must match character for character.
const QString kCopied = QStringLiteral(
    "Results have been copied to the clipboard.\r\rClick a text area where you normally type and "
    "press Ctrl+V to paste the clipboard.");

// Stored as int in test data rows and cast back with Format(format).
enum Format { CommaDelimited, Text };

// Adds headers "Header 1" to "Header n", then appends each row as given; used by the tests that
// bypass the window.
void fillList(fs::ResultsModel& list, int columns, const QList<QStringList>& rows) {
    for (int c = 0; c < columns; ++c) {
        list.addColumn(QStringLiteral("Header %1").arg(c + 1));
    }
    for (const QStringList& row : rows) {
        list.appendRow(row);
    }
}

// The search window of a program under test, its results list filled directly.
struct Program {
    // Declared before window because members are initialised in declaration order, and window's
    // initialiser reads app.program.
    AppFixture app;
    // A reference into the fixture's program, valid only while app lives.
    fs::SearchWindow& window = app.program->searchWindow();

    // Shown so the window's widgets are on screen, which the context-menu test needs for popup
    // placement and mapToGlobal.
    Program() { window.show(); }

    fs::ResultsModel& results() { return window.results(); }

    // Clears the columns first, so each call replaces the headers rather than adding to them. Rows
    // go into the model only; tests that read the view call publish() afterwards.
    void setRows(const QStringList& headers, const QList<QStringList>& rows) {
        results().clearColumns();
        for (const QString& header : headers) {
            results().addColumn(header);
        }
        for (const QStringList& row : rows) {
            results().appendRow(row);
        }
    }

    // One row per value: the value, then two further columns that are never saved.
    void setFirstColumn(const QStringList& values) {
        // For example, {"a"} becomes the row {"a", "other", "7"}; a save must then write only "a".
        QList<QStringList> rows;
        for (const QString& value : values) {
            rows << QStringList{value, "other", "7"};
        }
        setRows({"Results", "Row", "Column"}, rows);
    }

    // Together with saveLocation and pointerAfter, this gives the per-format expectations that the
    // parameterised save tests share.
    QPushButton* saveButton(Format format) {
        return format == CommaDelimited ? saveCommaDelimitedButton(window) : saveTextButton(window);
    }

    // Titles are in the order they were shown, so a comparison checks both the count and the
    // sequence, such as a question followed by an error.
    QStringList messageTitles() const {
        QStringList titles;
        for (const auto& message : app.ui.messages) {
            titles << message.title;
        }
        return titles;
    }
};

// A file that cannot be opened yields "<missing>" rather than empty bytes, so a failed comparison
// tells a missing file apart from an empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY returns from this helper only, not from the calling test. A failed open is still
// recorded, but the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString reportStart(const QString& location, int line) {
    return QStringLiteral("\r\nin Sifterbox11/7/2013.Form2.") + location +
           QStringLiteral(" at line ") + QString::number(line) + QStringLiteral("\r\r");
}

// The handler name each save button's error report must carry.
QString saveLocation(Format format) {
    return format == CommaDelimited ? QStringLiteral("PushButton2_Click")
                                    : QStringLiteral("PushButton6_Click");
}

// The pointer a finished save leaves behind differs by format: Arrow after the comma-delimited
// save, Default after the text save.
MousePointer pointerAfter(Format format) {
    return format == CommaDelimited ? MousePointer::Arrow : MousePointer::Default;
}

// Every data function that calls this must put an int Format first in each of its rows.
void addFormats() {
    QTest::addColumn<int>("format");
}

// A 64 KiB file system mounted on a folder for one test; unmounted when it goes.
struct SmallDisk {
    // Declared before mounted, so the folder exists by the time mount runs on it.
    QTemporaryDir dir;
    // Mounting needs privileges. On failure, mounted stays false and the test using this skips;
    // size=64k caps the file system.
    bool mounted =
        mount("tmpfs", dir.path().toLocal8Bit().constData(), "tmpfs", 0, "size=64k") == 0;
    // The destructor body runs before dir is destroyed, so the tmpfs is gone when QTemporaryDir
    // removes its folder.
    ~SmallDisk() {
        if (mounted) {
            umount(dir.path().toLocal8Bit().constData());
        }
    }
    // Takes every free byte.
    void fill() {
        // Unbuffered so each block reaches the file system at once; the loop ends at the first
        // write that returns less than 4096 bytes, including -1.
        QFile filler(dir.filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
};

}  // namespace

// QTEST_MAIN runs each private slot as a test; a slot ending in _data supplies the rows for the
// slot of the same name without it.
class ResultsActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Copy Results To Clipboard.

    void copyPutsAlignedTextOnTheClipboard() {
        Program program;
        // Each column is padded with spaces to its widest value, columns are split by tabs and
        // rows end in CRLF. "ab" against "abcd" gives "ab  ", and "1" against "12" gives "1 ". The
        // rows stay in the list after the copy.
        program.setRows({"Results", "Row", "Column"}, {{"ab", "1", "3"}, {"abcd", "12", "3"}});
        copyButton(program.window)->click();

        QCOMPARE(program.app.ui.clipboard, QString("ab  \t1 \t3\r\nabcd\t12\t3\r\n"));
        QCOMPARE(program.app.ui.clipboardWrites, 1);
        QCOMPARE(program.app.ui.messages.size(), 1);
        const auto& message = program.app.ui.messages.constFirst();
        QCOMPARE(message.text, kCopied);
        QCOMPARE(message.title, QString("Fieldsifter"));
        QCOMPARE(message.buttons, UiServices::Buttons::Ok);
        QCOMPARE(message.icon, UiServices::Icon::None);
        QCOMPARE(program.results().rowTotal(), qsizetype(2));
    }

    // Nothing is written to the clipboard, yet the usual copied message still appears.
    void copyOfAnEmptyListKeepsTheClipboardAndStillSaysSo() {
        Program program;
        program.app.ui.clipboard = "previous";
        copyButton(program.window)->click();
        QCOMPARE(program.app.ui.clipboardWrites, 0);
        QCOMPARE(program.app.ui.clipboard, QString("previous"));
        QCOMPARE(program.app.ui.messageTexts(), QStringList{kCopied});
    }

    void copyCutShortByClearListIsReportedOnceAndNotCalledCopied() {
        Program program;
        program.setRows({"Results"}, {{"a"}, {"b"}, {"c"}});
        program.app.ui.clipboard = "previous";
        // Counts calls to the yield hook; the second call clicks Clear List, so the copy loses its
        // rows partway through.
        int yields = 0;
        program.app.ui.onProcessEvents = [&] {
            if (++yields == 2) {
                clearButton(program.window)->click();
            }
        };
        copyButton(program.window)->click();

        // A copy that was cut short writes nothing, shows no copied message, and gives exactly one
        // report with an exclamation icon.
        QCOMPARE(program.app.ui.clipboardWrites, 0);
        QCOMPARE(program.app.ui.clipboard, QString("previous"));
        QCOMPARE(program.messageTitles(), QStringList{"Application Error"});
        const QString report = program.app.ui.messages.constFirst().text;
        QVERIFY2(report.contains(reportStart("PushButton3_Click", 100)), qPrintable(report));
        QCOMPARE(program.app.ui.messages.constFirst().icon, UiServices::Icon::Exclamation);
    }

    // Saving.

    void savesTheFirstColumnByteForByte_data() {
        // Each row pairs a format, the first-column values, and the exact bytes expected.
        // Comma-delimited output puts a comma after every value and ends with one CRLF; text
        // output puts CRLF after every value. So {"alpha", "b c", ""} gives "alpha,b c,,\r\n" or
        // "alpha\r\nb c\r\n\r\n", and an empty list gives "\r\n" or no bytes at all.
        addFormats();
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QByteArray>("bytes");

        const QStringList mixed{"alpha", "b c", ""};
        QTest::newRow("comma: alpha, b c, empty")
            << int(CommaDelimited) << mixed << QByteArray("alpha,b c,,\r\n");
        QTest::newRow("text: alpha, b c, empty")
            << int(Text) << mixed << QByteArray("alpha\r\nb c\r\n\r\n");
        // Commas inside a value are not quoted, so "1,5" and "2" cannot be told apart from three
        // values in the output.
        QTest::newRow("comma: a comma inside stays unquoted")
            << int(CommaDelimited) << QStringList{"1,5", "2"} << QByteArray("1,5,2,\r\n");
        QTest::newRow("text: a comma inside stays unquoted")
            << int(Text) << QStringList{"1,5"} << QByteArray("1,5\r\n");
        QTest::newRow("comma: empty list")
            << int(CommaDelimited) << QStringList{} << QByteArray("\r\n");
        QTest::newRow("text: empty list") << int(Text) << QStringList{} << QByteArray();
        const QStringList wide{QString::fromUtf8("café 日本 😀")};
        QTest::newRow("comma: non-ASCII in the locale's encoding")
            << int(CommaDelimited) << wide
            << QByteArray("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80,\r\n");
        QTest::newRow("text: non-ASCII in the locale's encoding")
            << int(Text) << wide
            << QByteArray("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\r\n");
        // Unpaired UTF-16 surrogate halves cannot be encoded, and each one is expected to come out
        // as a single '?'.
        const QStringList broken{QString("a") + QChar(0xD800) + "b", QString(QChar(0xDC00))};
        QTest::newRow("comma: unrepresentable characters become ?")
            << int(CommaDelimited) << broken << QByteArray("a?b,?,\r\n");
        QTest::newRow("text: unrepresentable characters become ?")
            << int(Text) << broken << QByteArray("a?b\r\n?\r\n");
        // Only the text format is given embedded CR, LF and tab; they pass through unchanged.
        QTest::newRow("text: line breaks and tabs inside are written as they are")
            << int(Text) << QStringList{"x\r\ny\tz"} << QByteArray("x\r\ny\tz\r\n");
    }

    void savesTheFirstColumnByteForByte() {
        QFETCH(int, format);
        QFETCH(QStringList, values);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        // The extension follows the format; the dialog's answer is used exactly as queued.
        const QString path = dir.filePath(format == CommaDelimited ? "out.csv" : "out.txt");
        Program program;
        program.setFirstColumn(values);
        program.app.ui.saveAnswers = {path};
        QList<MousePointer> during;
        // Records the pointer at each yield, so the check below expects one yield per value, each
        // showing Hourglass.
        program.app.ui.onProcessEvents = [&] { during << program.window.pointer().value(); };

        program.saveButton(Format(format))->click();

        QCOMPARE(contents(path), bytes);
        QCOMPARE(program.app.ui.saveDialogs.size(), 1);
        QCOMPARE(program.app.ui.saveDialogs[0].title, QString("Save"));
        QCOMPARE(program.app.ui.saveDialogs[0].filters,
                 format == CommaDelimited
                     ? QStringList({"Comma Delimited Files (*.csv)", "All Files (*)"})
                     : QStringList({"Text Files (*.txt)", "All Files (*)"}));
        // "All Files" shows names without a dot too.
        const QString allFiles = program.app.ui.saveDialogs[0].filters.last();
        // Takes the pattern between the parentheses: "All Files (*)" gives "*", which QDir::match
        // accepts for a name without a dot.
        const QString pattern = allFiles.section('(', 1).chopped(1);
        QVERIFY2(QDir::match(pattern, "README"), qPrintable(pattern));
        QVERIFY(program.app.ui.messages.isEmpty());
        // With three values this is three Hourglass entries; an empty list expects no yields at
        // all.
        QCOMPARE(during, QList<MousePointer>(values.size(), MousePointer::Hourglass));
        QCOMPARE(program.window.pointer().value(), pointerAfter(Format(format)));
        // Exactly one file left in the folder means no helper or temporary file outlives the save.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{path.section('/', -1)});
        QCOMPARE(program.results().rowTotal(), qsizetype(values.size()));
    }

    void cancelledDialogDoesNothing_data() {
        addFormats();
        QTest::newRow("comma") << int(CommaDelimited);
        QTest::newRow("text") << int(Text);
    }

    // No save answer is queued here, and the test treats that as a cancelled dialog.
    void cancelledDialogDoesNothing() {
        QFETCH(int, format);
        Program program;
        program.setFirstColumn({"a"});
        // A distinctive pointer is set first, so any change made by the save would show.
        program.window.pointer().set(MousePointer::Custom);
        program.saveButton(Format(format))->click();

        QCOMPARE(program.app.ui.saveDialogs.size(), 1);
        QVERIFY(program.app.ui.messages.isEmpty());
        // Zero yields shows that no write loop started.
        QCOMPARE(program.app.ui.processEventsCalls, 0);
        QCOMPARE(program.window.pointer().value(), MousePointer::Custom);
    }

    void existingFileIsReplacedOnlyAfterYes_data() {
        addFormats();
        QTest::addColumn<UiServices::Answer>("answer");
        QTest::newRow("comma, Yes") << int(CommaDelimited) << UiServices::Answer::Yes;
        QTest::newRow("comma, No") << int(CommaDelimited) << UiServices::Answer::No;
        QTest::newRow("text, Yes") << int(Text) << UiServices::Answer::Yes;
        QTest::newRow("text, No") << int(Text) << UiServices::Answer::No;
    }

    // The old content is longer than the new, so the Yes case also checks the file was truncated
    // rather than overwritten in place. No must leave both the file and the pointer untouched.
    void existingFileIsReplacedOnlyAfterYes() {
        QFETCH(int, format);
        QFETCH(UiServices::Answer, answer);
        QTemporaryDir dir;
        const QString path = dir.filePath("old results.txt");
        writeFile(path, "a longer old content that must go entirely\r\n");
        Program program;
        program.setFirstColumn({"new"});
        program.app.ui.saveAnswers = {path};
        program.app.ui.questionAnswers = {answer};
        program.window.pointer().set(MousePointer::Custom);

        program.saveButton(Format(format))->click();

        QCOMPARE(program.app.ui.messages.size(), 1);
        const auto& question = program.app.ui.messages.constFirst();
        // The question shows the chosen path followed by " ?", with Yes/No buttons and no icon.
        QCOMPARE(question.text, "Are you sure you wish to overwrite " + path + " ?");
        QCOMPARE(question.title, QString("Fieldsifter"));
        QCOMPARE(question.buttons, UiServices::Buttons::YesNo);
        QCOMPARE(question.icon, UiServices::Icon::None);
        if (answer == UiServices::Answer::Yes) {
            QCOMPARE(contents(path),
                     format == CommaDelimited ? QByteArray("new,\r\n") : QByteArray("new\r\n"));
            QCOMPARE(program.window.pointer().value(), pointerAfter(Format(format)));
        } else {
            QCOMPARE(contents(path), QByteArray("a longer old content that must go entirely\r\n"));
            QCOMPARE(program.window.pointer().value(), MousePointer::Custom);
        }
    }

    // No ".csv" is added to a name typed without an extension.
    void nameWithoutExtensionIsUsedAsTyped() {
        QTemporaryDir dir;
        const QString path = dir.filePath("results");
        Program program;
        program.setFirstColumn({"x"});
        program.app.ui.saveAnswers = {path};
        saveCommaDelimitedButton(program.window)->click();

        QCOMPARE(contents(path), QByteArray("x,\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"results"});
        QVERIFY(program.app.ui.messages.isEmpty());
    }

    void fileThatCannotBeOpenedIsReportedOnce_data() {
        addFormats();
        QTest::newRow("comma") << int(CommaDelimited);
        QTest::newRow("text") << int(Text);
    }

    void fileThatCannotBeOpenedIsReportedOnce() {
        QFETCH(int, format);
        QTemporaryDir dir;
        const QString notAFolder = dir.filePath("plain file");
        writeFile(notAFolder, "keep");
        const QString path = notAFolder + "/results.csv";
        Program program;
        program.setFirstColumn({"a", "b", "c", "d"});
        program.app.ui.saveAnswers = {path};

        program.saveButton(Format(format))->click();

        QCOMPARE(program.messageTitles(), QStringList{"Application Error"});
        const QString report = program.app.ui.messages.constFirst().text;
        QVERIFY2(report.contains(reportStart(saveLocation(Format(format)), 106)),
                 qPrintable(report));
        QVERIFY2(report.contains(path), qPrintable(report));
        // The file that stood in for a folder keeps its content.
        QCOMPARE(contents(notAFolder), QByteArray("keep"));
        QCOMPARE(program.window.pointer().value(), pointerAfter(Format(format)));
    }

    // An existing folder triggers the overwrite question; after Yes, the report follows, and the
    // folder survives with no stray file beside it.
    void folderOfTheChosenNameStaysAFolder() {
        QTemporaryDir dir;
        const QString path = dir.filePath("taken");
        QVERIFY(QDir().mkdir(path));
        Program program;
        program.setFirstColumn({"a"});
        program.app.ui.saveAnswers = {path};
        program.app.ui.questionAnswers = {UiServices::Answer::Yes};

        saveTextButton(program.window)->click();

        QCOMPARE(program.messageTitles(), QStringList({"Fieldsifter", "Application Error"}));
        QVERIFY(program.app.ui.messages.at(1).text.contains(reportStart("PushButton6_Click", 106)));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A disk that fills up during the save: the old file stays as it was.
    void failedWriteLeavesTheOldFileIntact_data() {
        addFormats();
        QTest::newRow("comma") << int(CommaDelimited);
        QTest::newRow("text") << int(Text);
    }

    void failedWriteLeavesTheOldFileIntact() {
        QFETCH(int, format);
        QTemporaryDir dir;
        const QString path = dir.filePath("results");
        writeFile(path, "old\r\n");
        QStringList values;
        // 50000 values of about 19 bytes each, counting CRLF, come to far more than the 64 KiB
        // limit set below.
        for (int i = 0; i < 50000; ++i) {
            values << QStringLiteral("value number %1").arg(i);
        }
        Program program;
        program.setFirstColumn(values);
        program.app.ui.saveAnswers = {path};
        program.app.ui.questionAnswers = {UiServices::Answer::Yes};

        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // SIGXFSZ is ignored before the limit is lowered, so a write past the limit fails with an
        // error instead of the signal ending the test process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        {
            // Restores the limit and handler as soon as the click returns or throws, before any
            // QCOMPARE below could leave the test early.
            const auto restore = qScopeGuard([&] {
                setrlimit(RLIMIT_FSIZE, &previous);
                std::signal(SIGXFSZ, oldHandler);
            });
            program.saveButton(Format(format))->click();
        }

        QCOMPARE(program.messageTitles(), QStringList({"Fieldsifter", "Application Error"}));
        QVERIFY(program.app.ui.messages.at(1).text.contains(path));
        // The old bytes survive whole and no partial or extra file remains beside them.
        QCOMPARE(contents(path), QByteArray("old\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"results"});
        QCOMPARE(program.window.pointer().value(), pointerAfter(Format(format)));
    }

    // A full disk: the few bytes of a small save fail only when they reach the disk. The old file
    // stays whole and the report says why.
    void fullDiskKeepsTheOldFileAndSaysWhy_data() {
        addFormats();
        QTest::newRow("comma") << int(CommaDelimited);
        QTest::newRow("text") << int(Text);
    }

    void fullDiskKeepsTheOldFileAndSaysWhy() {
        QFETCH(int, format);
        SmallDisk disk;
        // Mounting needs privileges the test run may lack.
        if (!disk.mounted) {
            QSKIP("cannot mount a small file system here");
        }
        const QString path = disk.dir.filePath("results");
        writeFile(path, "old\r\n");
        // Filling after the old file is written leaves no room for even the few bytes of "alpha"
        // and "beta".
        disk.fill();
        Program program;
        program.setFirstColumn({"alpha", "beta"});
        program.app.ui.saveAnswers = {path};
        program.app.ui.questionAnswers = {UiServices::Answer::Yes};

        program.saveButton(Format(format))->click();

        QCOMPARE(program.messageTitles(), QStringList({"Fieldsifter", "Application Error"}));
        const QString report = program.app.ui.messages.at(1).text;
        // The report must open with the path and the system's reason, ending in CRLF.
        QVERIFY2(report.startsWith("Cannot write " + path + ": No space left on device\r\n"),
                 qPrintable(report));
        QCOMPARE(contents(path), QByteArray("old\r\n"));
        QCOMPARE(QDir(disk.dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"filler", "results"}));
    }

    // An existing file the user may write, in a folder where no file can be made: written where
    // it stands.
    void fileInAFolderWithoutWriteAccessIsStillSaved_data() {
        // false exercises plain folder permissions, with root dropping its effective ids; true
        // uses the immutable flag instead.
        QTest::addColumn<bool>("immutable");
        QTest::newRow("no write access") << false;
        QTest::newRow("immutable folder") << true;
    }

    void fileInAFolderWithoutWriteAccessIsStillSaved() {
        QFETCH(bool, immutable);
        QTemporaryDir dir;
        // The parent is opened to others so that, after the switch to the uid the code calls
        // nobody, the process can still reach the folder.
        QVERIFY(QFile::setPermissions(
            dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ReadOther));
        const QString folder = dir.filePath("locked");
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + "/results.txt";
        writeFile(path, "old\r\n");
        // Read and search only: no new file can be made in the folder, but the existing file can
        // still be opened for writing.
        QVERIFY(QFile::setPermissions(
            folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        const bool root = geteuid() == 0;
        const uid_t nobody = 65534;
        // chattr needs privilege and a file system that supports it, so the test skips otherwise.
        // The guard below is only created after +i succeeded.
        if (immutable && QProcess::execute("chattr", {"+i", folder}) != 0) {
            QSKIP("chattr +i is not possible here");
        }
        const auto mutableAgain = qScopeGuard([&] {
            if (immutable) {
                QProcess::execute("chattr", {"-i", folder});
            }
        });
        if (root && !immutable) {
            // The file is handed to the unprivileged uid so it stays writable once the effective
            // uid drops.
            QCOMPARE(chown(path.toLocal8Bit().constData(), nobody, nobody), 0);
        }
        Program program;
        program.setFirstColumn({"a", "b"});
        program.app.ui.saveAnswers = {path};
        program.app.ui.questionAnswers = {UiServices::Answer::Yes};

        if (root && !immutable) {
            // Root would not feel the folder's permissions.
            QCOMPARE(setegid(nobody), 0);
            QCOMPARE(seteuid(nobody), 0);
        }
        {
            // Undoes the switch in reverse order: uid first, then gid, right after the click and
            // before any check can return early.
            const auto back = qScopeGuard([&] {
                if (root && seteuid(0) == 0) {
                    (void)setegid(0);
                }
            });
            saveTextButton(program.window)->click();
        }

        // Only the overwrite question may appear, with no error; the joined texts are printed if
        // anything else shows.
        QVERIFY2(program.messageTitles() == QStringList{"Fieldsifter"},
                 qPrintable(program.app.ui.messageTexts().join("|")));
        QCOMPARE(contents(path), QByteArray("a\r\nb\r\n"));
    }

    // A FIFO chosen as the target is written to and stays a FIFO.
    void fifoIsWrittenNotReplaced() {
        QTemporaryDir dir;
        const QString path = dir.filePath("pipe");
        QCOMPARE(mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        // An open read end lets the save open the write end; the pipe buffer holds the bytes.
        const int reader = open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        const auto closeReader = qScopeGuard([&] { close(reader); });
        Program program;
        program.setFirstColumn({"a", "b"});
        program.app.ui.saveAnswers = {path};
        program.app.ui.questionAnswers = {UiServices::Answer::Yes};

        saveCommaDelimitedButton(program.window)->click();

        QCOMPARE(program.messageTitles(), QStringList{"Fieldsifter"});
        char bytes[64] = {};
        // Exactly "a,b,\r\n", 6 bytes, came through the pipe.
        QCOMPARE(read(reader, bytes, sizeof bytes), ssize_t(6));
        QCOMPARE(QByteArray(bytes), QByteArray("a,b,\r\n"));
        struct stat info {};
        QCOMPARE(stat(path.toLocal8Bit().constData(), &info), 0);
        // The path is still a FIFO, not replaced by a regular file.
        QVERIFY(S_ISFIFO(info.st_mode));
    }

    // A copy that could not be held in memory is reported as such, not as an allocation failure.
    void copyTooLargeForTheClipboardSaysSo() {
        Program program;
        // 30000 rows whose first column is padded to the 1,000,000-character first value would
        // make a copy of about 30000 × 1,000,000 characters.
        QList<QStringList> rows(30000, QStringList{"x", "1"});
        rows[0][0] = QString(1000000, u'w');
        program.setRows({"Results", "Row"}, rows);

        copyButton(program.window)->click();

        // One report whose text opens with a fixed sentence, and no clipboard write.
        QCOMPARE(program.messageTitles(), QStringList{"Application Error"});
        QVERIFY2(program.app.ui.messages.constFirst().text.startsWith(
                     "The results are too large for the clipboard.\r\n"),
                 qPrintable(program.app.ui.messages.constFirst().text));
        QCOMPARE(program.app.ui.clipboardWrites, 0);
    }

    // A huge value is shown shortened, while copy and saves carry all of it.
    void hugeValueIsShownShortAndSavedWhole() {
        // 3,000,000 characters with a tab at index 2,000,000; the tab checks that copy and save
        // pass an inner tab through unchanged.
        QString huge(3'000'000, u'v');
        huge[2'000'000] = u'\t';
        Program program;
        program.setRows({"Results", "Row"}, {{huge, "1"}});
        program.results().publish();
        const QAbstractItemModel* view = resultsView(program.window)->model();
        // Both display and tooltip show the first kDisplayLimit characters plus an ellipsis
        // character; the short second column is shown as it is.
        for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
            const QString shown = view->data(view->index(0, 0), role).toString();
            QCOMPARE(shown, huge.first(fs::ResultsModel::kDisplayLimit) + QChar(0x2026));
        }
        QCOMPARE(view->data(view->index(0, 1), Qt::DisplayRole).toString(), QString("1"));

        copyButton(program.window)->click();
        // With a single row there is no padding, so the copy is the whole value followed by
        // "\t1\r\n".
        QCOMPARE(program.app.ui.clipboard, huge + "\t1\r\n");

        QTemporaryDir dir;
        program.app.ui.saveAnswers = {dir.filePath("out.txt")};
        saveTextButton(program.window)->click();
        // The value is all ASCII, so its UTF-8 bytes followed by CRLF are the expected file.
        QCOMPARE(contents(dir.filePath("out.txt")), huge.toUtf8() + "\r\n");
    }

    void rowsClearedDuringTheSaveAreReportedOnceAndLeftOut_data() {
        addFormats();
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("comma") << int(CommaDelimited) << QByteArray("a,b,\r\n");
        QTest::newRow("text") << int(Text) << QByteArray("a\r\nb\r\n");
    }

    void rowsClearedDuringTheSaveAreReportedOnceAndLeftOut() {
        QFETCH(int, format);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("out");
        Program program;
        program.setFirstColumn({"a", "b", "c", "d", "e"});
        program.app.ui.saveAnswers = {path};
        int yields = 0;
        program.app.ui.onProcessEvents = [&] {
            if (++yields == 3) {
                clearButton(program.window)->click();
            }
        };

        program.saveButton(Format(format))->click();

        QCOMPARE(contents(path), bytes);
        QCOMPARE(program.messageTitles(), QStringList{"Application Error"});
        QVERIFY(program.app.ui.messages.constFirst().text.contains(
            reportStart(saveLocation(Format(format)), 108)));
        QCOMPARE(yields, 3);
        QCOMPARE(program.window.pointer().value(), pointerAfter(Format(format)));
    }

    // Clear List.

    void clearListRemovesEveryRowAndKeepsTheHeaders() {
        // Rows leave both the model and the view, while the column count and headers stay; no
        // message is shown.
        Program program;
        program.setRows({"name", "city"}, {{"a", "b"}, {"c", "d"}, {"e", "f"}});
        program.results().publish();
        QCOMPARE(resultsView(program.window)->model()->rowCount(), 3);

        clearButton(program.window)->click();

        QCOMPARE(program.results().rowTotal(), qsizetype(0));
        QCOMPARE(resultsView(program.window)->model()->rowCount(), 0);
        QCOMPARE(program.results().columnTotal(), 2);
        QCOMPARE(program.results().columns()[0].header, QString("name"));
        QCOMPARE(program.results().columns()[1].header, QString("city"));
        QVERIFY(program.app.ui.messages.isEmpty());
    }

    // The context menu.

    // While the list's context menu is open, assistive technology finds it under the list as
    // its last child, after the headers and cells: by index, by where it is drawn, and with its
    // role and name. Closed, it is gone again.
    void openContextMenuIsTheListsLastChild_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("headers alone") << 1 << 0;
        QTest::newRow("three columns, two rows") << 3 << 2;
    }
    void openContextMenuIsTheListsLastChild() {
        QFETCH(int, columns);
        QFETCH(int, rows);
        Program program;
        QStringList headers;
        for (int c = 0; c < columns; ++c) {
            headers << QStringLiteral("Header %1").arg(c + 1);
        }
        program.setRows(headers, QList<QStringList>(rows, QStringList(columns, "value")));
        program.results().publish();
        QTreeView* view = resultsView(program.window);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        // One accessible child per header and per cell; for example, 3 columns and 2 rows give (2
        // + 1) × 3 = 9.
        const int cells = (rows + 1) * columns;
        QCOMPARE(list->childCount(), cells);

        // The defaults (-1 and false) make a timer that never saw the menu fail the checks below.
        struct {
            bool open = false;
            int count = -1;
            bool lastIsMenu = false;
            QAccessible::Role role = QAccessible::NoRole;
            QString name;
            int index = -1;
            bool atItsMiddle = false;
        } seen;
        // A zero-delay timer only fires once an event loop runs, here the open menu's own. If no
        // popup is active, it records nothing and seen.open stays false.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                return;
            }
            seen.open = true;
            seen.count = list->childCount();
            if (QAccessibleInterface* last = list->child(seen.count - 1)) {
                seen.lastIsMenu = last->object() == menu;
                seen.role = last->role();
                seen.name = last->text(QAccessible::Name);
                seen.index = list->indexOfChild(last);
                // The menu's centre in global coordinates, since childAt takes screen coordinates.
                const QPoint middle = menu->mapToGlobal(menu->rect().center());
                seen.atItsMiddle = list->childAt(middle.x(), middle.y()) == last;
            }
            menu->close();
        });
        // What the desktop's platform makes of the menu key or Shift+F10.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4),
                                  view->mapToGlobal(QPoint(4, 4)));
        // Delivered synchronously, so the checks below run after the menu has opened and closed.
        QApplication::sendEvent(view, &menuKey);

        QVERIFY(seen.open);
        QCOMPARE(seen.count, cells + 1);
        QVERIFY(seen.lastIsMenu);
        QCOMPARE(seen.role, QAccessible::PopupMenu);
        QCOMPARE(seen.name, QStringLiteral("Results"));
        QCOMPARE(seen.index, cells);
        QVERIFY(seen.atItsMiddle);
        // After closing, the list has its original child count and no child at index cells.
        QCOMPARE(list->childCount(), cells);
        QCOMPARE(list->child(cells), nullptr);
    }

    // Two columns and no rows: no clipboard write, with the previous text kept.
    void copyLeavesTheClipboardAloneForAnEmptyList() {
        fs::test::ScriptedUi ui;
        ui.clipboard = "previous";
        fs::ResultsModel list;
        fillList(list, 2, {});
        fs::CopyListToClipboard(list, ui);
        QCOMPARE(ui.clipboardWrites, 0);
        QCOMPARE(ui.clipboard, QString("previous"));
    }

    void copyPutsTheTextOnTheClipboard() {
        fs::test::ScriptedUi ui;
        fs::ResultsModel list;
        // Padding follows each column's widest value: "d" is widened to "d " to match "ab".
        fillList(list, 2, {{"ab", "c"}, {"d", "e"}});
        fs::CopyListToClipboard(list, ui);
        QCOMPARE(ui.clipboardWrites, 1);
        QCOMPARE(ui.clipboard, QString("ab\tc\r\nd \te\r\n"));
    }

    void failedCopyLeavesTheClipboardAlone() {
        fs::test::ScriptedUi ui;
        ui.clipboard = "previous";
        fs::ResultsModel list;
        fillList(list, 1, {{"a"}, {"b"}});
        // Clearing the rows at the first yield makes the direct call throw fs::Failure; the
        // window-level test shows that failure as an application error.
        ui.onProcessEvents = [&] { list.clearRows(); };
        QVERIFY_THROWS_EXCEPTION(fs::Failure, fs::CopyListToClipboard(list, ui));
        QCOMPARE(ui.clipboardWrites, 0);
        QCOMPARE(ui.clipboard, QString("previous"));
    }
};

// QTEST_MAIN supplies main with a QApplication; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(ResultsActionsTest)
#include "test_results_actions.moc"
