// The results list with the accessibility bridge on and a client listening, as on a desktop that
// runs a screen reader: rows arrive in batches, and what the bridge sends for a batch must not
// grow with the batch or with the rows already listed, while the client can still read the row
// count and any cell, and hears about focus.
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

namespace {

const QString kTable = QStringLiteral("org.a11y.atspi.Table");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// Events a batch may cost at most: a few state changes of the list, never one per row or cell.
constexpr qint64 kEventsPerBatch = 4;
// Accessible objects the bridge may make for a batch: never one per row or cell.
constexpr qint64 kObjectsPerBatch = 4;

// The number in an accessible object's path: the bridge numbers its objects one after the other
// as it makes them, so two numbers tell how many it made in between.
qint64 objectNumber(const AtspiClient::Object& object) {
    return object.path.section(u'/', -1).toLongLong();
}

}  // namespace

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
        QVERIFY2(QAccessible::isActive(), "the bridge is off: no AT-SPI bus on the session");

        AtspiClient client;
        QString error;
        QVERIFY2(client.connectToBus(&error), qPrintable(error));
        QVERIFY2(client.listen(&error), qPrintable(error));
        const QList<AtspiClient::Object> apps = client.applications();
        QCOMPARE(apps.size(), 1);
        // The list as the bridge names it: the application's bus name and the view's id.
        const AtspiClient::Object list{
            apps.first().service,
            QStringLiteral("/org/a11y/atspi/accessible/%1")
                .arg(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(view)))};
        QCOMPARE(client.property(list, kAccessible, "Name").toString(), QString("Results"));

        fs::ResultsModel& results = window.results();
        results.clearColumns();
        for (const char* header : {"Results", "Table Name", "Row", "Column"}) {
            results.addColumn(QLatin1String(header));
        }
        // The client reads a cell before the batches, as a screen reader on the list does, so
        // the bridge has cells of its own to keep up to date.
        results.appendHit({u"first", u"t", 1, 0});
        results.publish();
        QTest::qWait(50);
        client.sync(list);
        const QDBusMessage first = client.call(list, kTable, "GetAccessibleAt", {0, 0});
        QVERIFY2(AtspiClient::referenceIn(first).isValid(), qPrintable(first.errorMessage()));

        // A cell the client has not read before: the bridge makes an object for it.
        int probes = 0;
        const auto newObject = [&] {
            ++probes;
            return objectNumber(AtspiClient::referenceIn(
                client.call(list, kTable, "GetAccessibleAt", {probes - 1, 3})));
        };

        qint64 row = 1;
        QList<qint64> perBatch;
        QList<qint64> objectsPerBatch;
        for (int batch = 1; batch <= 6; ++batch) {
            // Batches grow, as the model's do while a long search runs.
            const int size = 3000 * batch;
            if (batch == 4) {
                // Some clients list a table's children when they meet it: the bridge makes an
                // object for every cell. The batches after it must cost no more for that.
                const qsizetype listed = client.children(list).size();
                QCOMPARE(listed, qsizetype(row + 1) * 4);
            }
            const qint64 objectBefore = newObject();
            const qint64 before = client.eventCount();
            for (int i = 0; i < size; ++i) {
                ++row;
                results.appendHit({u"value", u"t", row, int(row % 8)});
            }
            results.publish();
            QTest::qWait(20);  // the view lays the rows out
            client.sync(list);
            perBatch << client.eventCount() - before;
            QCOMPARE(client.property(list, kTable, "NRows").toLongLong(), row);
            objectsPerBatch << newObject() - objectBefore - 1;
        }
        qInfo() << "events per batch" << perBatch << "by kind" << client.eventsByKind();
        qInfo() << "objects made per batch" << objectsPerBatch;
        for (qint64 events : perBatch) {
            QVERIFY2(events <= kEventsPerBatch, qPrintable(QString::number(events)));
        }
        for (qint64 objects : objectsPerBatch) {
            QVERIFY2(objects >= 0 && objects <= kObjectsPerBatch,
                     qPrintable(QString::number(objects)));
        }

        // Any cell is readable on demand: the last row's.
        const QDBusMessage cell = client.call(list, kTable, "GetAccessibleAt", {int(row - 1), 2});
        const AtspiClient::Object object = AtspiClient::referenceIn(cell);
        QVERIFY(object.isValid());
        QCOMPARE(client.property(object, kAccessible, "Name").toString(), QString::number(row));

        // Moving through the list is announced.
        const qint64 focusBefore = client.eventsByKind().value("Focus:Focus");
        view->setCurrentIndex(view->model()->index(int(row - 2), 0));
        QTest::qWait(20);
        client.sync(list);
        QCOMPARE(client.eventsByKind().value("Focus:Focus"), focusBefore + 1);
    }
};

QTEST_MAIN(ResultsAccessibilityTest)
#include "test_results_accessibility.moc"
