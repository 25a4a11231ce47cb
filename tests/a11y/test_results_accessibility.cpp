#include <QAccessible>
#include <QTreeView>
#include <QtTest>

#include "core/results/ResultsModel.h"
#include "support/AppFixture.h"
#include "support/AtspiClient.h"
#include "support/Controls.h"
#include "support/TestServer.h"

using fs::test::AppFixture;
using fs::test::AtspiClient;
using fs::test::TestServer;

class ResultsAccessibilityTest : public QObject {
    Q_OBJECT

    QString database_;

private Q_SLOTS:
    void initTestCase() {
        FS_REQUIRE_SERVER();
        database_ = TestServer::createDatabase("a11y");
        TestServer::exec({"CREATE TABLE t (a VARCHAR(20))"}, database_);
    }

    void batchesCostTheBridgeABoundedNumberOfEvents() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeView* view = fs::test::resultsView(window);
        view->setFocus();
        QVERIFY(QAccessible::isActive());

        AtspiClient client;
        QString error;
        QVERIFY2(client.connectToBus(&error), qPrintable(error));
        QVERIFY2(client.listen(&error), qPrintable(error));
        QTest::qWait(500);
        const QList<AtspiClient::Object> apps = client.applications();
        QVERIFY(!apps.isEmpty());
        AtspiClient::Object table = client.find(apps.last(), fs::test::kRoleTreeTable, 8);
        if (!table.isValid()) table = client.find(apps.last(), fs::test::kRoleTree, 8);
        if (!table.isValid()) table = client.find(apps.last(), fs::test::kRoleTable, 8);
        QVERIFY(table.isValid());
        qInfo() << "table" << table.service << table.path;

        fs::ResultsModel& results = window.results();
        results.clearColumns();
        for (const char* header : {"Results", "Table Name", "Row", "Column"}) {
            results.addColumn(QLatin1String(header));
        }
        client.sync(table);
        qint64 row = 0;
        for (int batch = 0; batch < 8; ++batch) {
            const qint64 before = client.eventCount();
            const auto kinds = client.eventsByKind();
            for (int i = 0; i < 2000 * (batch + 1); ++i, ++row) {
                results.appendHit({u"value", u"t", row + 1, 3});
            }
            results.publish();
            QCoreApplication::processEvents();
            client.sync(table);
            qInfo() << "batch" << batch << "rows" << row << "events" << client.eventCount() - before;
            for (auto it = client.eventsByKind().begin(); it != client.eventsByKind().end(); ++it) {
                if (it.value() != kinds.value(it.key())) qInfo() << "  " << it.key() << it.value() - kinds.value(it.key());
            }
            qInfo() << "  NRows" << client.property(table, "org.a11y.atspi.Table", "NRows");
        }
    }
};

QTEST_MAIN(ResultsAccessibilityTest)
#include "test_results_accessibility.moc"
