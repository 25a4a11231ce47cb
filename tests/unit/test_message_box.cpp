/*
 * Checks how message text is prepared for display and how message boxes and reports are built from
 * it. `messageDisplayText` turns each lone carriage return into a line feed. `buildMessageBox`
 * shows that text as plain text and maps the `UiServices` icon and button choices onto
 * `QMessageBox` ones. `reportsTo` and `noticesTo` are driven through a `ScriptedUi`, which records
 * each message so its title, icon, buttons and text can be compared afterwards.
 */
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "core/report/ErrorReport.h"
#include "gui/platform/QtUiServices.h"
#include "gui/platform/WindowReports.h"
#include "support/ScriptedUi.h"

using fs::UiServices;

class TestMessageBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A CR with no LF after it becomes LF, while a CR LF pair stays as it is. Tracing
    // "a\r\rb\r\nc\r": the two lone CRs after "a" give "\n\n", the pair before "c" is kept, and
    // the trailing CR becomes "\n". Text without CRs comes back unchanged.
    void loneCarriageReturnsBreakLines() {
        QCOMPARE(fs::messageDisplayText(QStringLiteral("a\r\rb\r\nc\r")),
                 QStringLiteral("a\n\nb\r\nc\n"));
        QCOMPARE(fs::messageDisplayText(QStringLiteral("plain")), QStringLiteral("plain"));
    }

    // The box the program shows carries the converted text, as plain text, with the given
    // icon and buttons.
    void realBoxShowsParagraphs() {
        const QString report = QStringLiteral(
            "Bad <thing>\r\nin Sifterbox11/7/2013.Form2.PushButton3_Click at line 100\r\r"
            "Please email");
        // The parent is null and the result is used through `->`. Because the format is plain
        // text, "Bad <thing>" is shown literally and not read as markup. `Icon::Exclamation` maps
        // to `QMessageBox::Warning`.
        const auto box =
            fs::buildMessageBox(nullptr, report, QStringLiteral("Application Error"),
                                UiServices::Buttons::Ok, UiServices::Icon::Exclamation);
        QCOMPARE(box->text(), fs::messageDisplayText(report));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->windowTitle(), QStringLiteral("Application Error"));
        QCOMPARE(box->standardButtons(), QMessageBox::Ok);

        // `Buttons::YesNo` gives both standard buttons, and `Icon::None` gives `NoIcon`.
        const auto question =
            fs::buildMessageBox(nullptr, QStringLiteral("Sure?"), QStringLiteral("Fieldsifter"),
                                UiServices::Buttons::YesNo, UiServices::Icon::None);
        QCOMPARE(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question->icon(), QMessageBox::NoIcon);
    }

    // Error reports and notices from outside a window, as the windows show them.
    void reportsAndNoticesHaveTheirBoxes() {
        // `ScriptedUi` keeps every message it is asked to show in `messages`, in order, so nothing
        // is displayed.
        fs::test::ScriptedUi ui;
        // A `FailureReport` lists location, line and message, while `errorReportText` takes
        // message, location and line. The expected text below follows that other order.
        fs::reportsTo(ui, nullptr)(fs::FailureReport{"Form2.PushButton3_Click", 100, "Bad"});
        // A notice gets the program's own title and the Information icon. Its text is not compared
        // here.
        fs::noticesTo(ui)(QStringLiteral("Settings cannot be saved"));
        QCOMPARE(ui.messages.size(), 2);
        QCOMPARE(ui.messages[0].title, QString("Application Error"));
        QCOMPARE(ui.messages[0].icon, UiServices::Icon::Exclamation);
        QCOMPARE(ui.messages[0].buttons, UiServices::Buttons::Ok);
        QCOMPARE(ui.messages[0].text, fs::errorReportText("Bad", "Form2.PushButton3_Click", 100));
        QCOMPARE(ui.messages[1].title, QString("Fieldsifter"));
        QCOMPARE(ui.messages[1].icon, UiServices::Icon::Information);
        QCOMPARE(ui.messages[1].buttons, UiServices::Buttons::Ok);
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
