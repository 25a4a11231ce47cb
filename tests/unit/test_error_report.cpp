#include <QtTest>
#include <stdexcept>

#include "core/discovery/DiscoverySteps.h"
#include "core/report/ErrorReport.h"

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
        QList<fs::FailureReport> reports;
        fs::ErrorReport report([&](const fs::FailureReport& failure) { reports << failure; },
                               fs::kListFieldsSteps);
        QStringList ran;
        QVERIFY(report.step(100, [&] { ran << "100"; }));
        QVERIFY(!report.step(102, [&] { throw fs::Failure("Table 'x' doesn't exist"); }));
        QVERIFY(report.step(104, [&] { ran << "104"; }));
        QVERIFY(!report.step(106, [&] { throw std::runtime_error("bad"); }));

        QCOMPARE(ran, QStringList({"100", "104"}));
        QCOMPARE(report.reportCount(), 2);
        QCOMPARE(reports.size(), 2);
        QVERIFY(errorReportText(reports.at(0))
                    .startsWith("Table 'x' doesn't exist\r\nin Sifterbox11/7/2013."
                                "MySQL.ListFields at line 102\r\r"));
        QVERIFY(errorReportText(reports.at(1)).startsWith("bad\r\n"));
        QVERIFY(errorReportText(reports.at(1)).contains(" at line 106\r\r"));

        report.silence();
        QVERIFY(!report.step(108, [&] { throw fs::Failure("after a stop"); }));
        QCOMPARE(reports.size(), 2);
    }
};

QTEST_GUILESS_MAIN(ErrorReportTest)
#include "test_error_report.moc"
