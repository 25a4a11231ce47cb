#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "gui/platform/QtUiServices.h"

using fs::UiServices;

class TestMessageBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        const auto box =
            fs::buildMessageBox(nullptr, report, QStringLiteral("Application Error"),
                                UiServices::Buttons::Ok, UiServices::Icon::Exclamation);
        QCOMPARE(box->text(), fs::messageDisplayText(report));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->windowTitle(), QStringLiteral("Application Error"));
        QCOMPARE(box->standardButtons(), QMessageBox::Ok);

        const auto question =
            fs::buildMessageBox(nullptr, QStringLiteral("Sure?"), QStringLiteral("Fieldsifter"),
                                UiServices::Buttons::YesNo, UiServices::Icon::None);
        QCOMPARE(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question->icon(), QMessageBox::NoIcon);
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
