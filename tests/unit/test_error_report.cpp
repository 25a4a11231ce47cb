#include <QtTest>
#include <stdexcept>

#include "core/discovery/DiscoverySteps.h"
#include "core/report/ErrorReport.h"
#include "gui/platform/WindowReports.h"
#include "support/ScriptedUi.h"

using fs::UiServices;
using fs::test::ScriptedUi;

class ErrorReportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textHasTheFixedShape() {
        QCOMPARE(fs::errorReportText("Access denied", "Form1.PushButton5_Click", 106),
                 QString("Access denied\r\nin Sifterbox11/7/2013.Form1.PushButton5_Click at line "
                         "106\r\rPlease email screenshot of this message to ") +
                     fs::kSupportAddress);
    }

    void reportsAFailedStepAndGoesOn() {
        ScriptedUi ui;
        fs::ErrorReport report(fs::reportsTo(ui, nullptr), fs::kListFieldsSteps);
        QStringList ran;
        QVERIFY(report.step(100, [&] { ran << "100"; }));
        QVERIFY(!report.step(102, [&] { throw fs::Failure("Table 'x' doesn't exist"); }));
        QVERIFY(report.step(104, [&] { ran << "104"; }));
        QVERIFY(!report.step(106, [&] { throw std::runtime_error("bad"); }));

        QCOMPARE(ran, QStringList({"100", "104"}));
        QCOMPARE(report.reportCount(), 2);
        QCOMPARE(ui.messages.size(), 2);
        const auto& first = ui.messages.at(0);
        QCOMPARE(first.title, QString("Application Error"));
        QCOMPARE(first.icon, UiServices::Icon::Exclamation);
        QCOMPARE(first.buttons, UiServices::Buttons::Ok);
        QVERIFY(
            first.text.startsWith("Table 'x' doesn't exist\r\nin Sifterbox11/7/2013."
                                  "MySQL.ListFields at line 102\r\r"));
        QVERIFY(ui.messages.at(1).text.startsWith("bad\r\n"));
        QVERIFY(ui.messages.at(1).text.contains(" at line 106\r\r"));
    }
};

QTEST_GUILESS_MAIN(ErrorReportTest)
#include "test_error_report.moc"
