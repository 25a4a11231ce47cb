// A search whose hits would outgrow the memory budget stops as a stop does, says in one message
// how many hits it kept and why, and the hits kept are all there, in order, for the saves.
#include <QTemporaryDir>
#include <QtTest>

#include "core/criteria/Criterion.h"
#include "core/results/ResultsModel.h"
#include "core/search/MemoryBudget.h"
#include "support/AppFixture.h"
#include "support/Controls.h"
#include "support/TestServer.h"
#include "support/WindowChecks.h"

using fs::criteria::Criterion;
using fs::test::AppFixture;
using fs::test::TestServer;

namespace {

constexpr int kRecords = 400'000;

}  // namespace

class HitBudgetTest : public QObject {
    Q_OBJECT

    QString database_;

private Q_SLOTS:
    void initTestCase() {
        FS_REQUIRE_SERVER();
        database_ = TestServer::createDatabase("budget");
        TestServer::exec({"CREATE TABLE t (v VARCHAR(20))",
                          QStringLiteral("INSERT INTO t SELECT CONCAT('v', seq) FROM seq_1_to_%1")
                              .arg(kRecords)},
                         database_);
    }

    void aRunStopsBeforeItsHitsOutgrowTheBudget_data() {
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<bool>("earlierRows");  // rows of an earlier run stay and do not count
        QTest::newRow("8 MiB") << qint64(8) * 1024 * 1024 << false;
        QTest::newRow("12 MiB after other rows") << qint64(12) * 1024 * 1024 << true;
    }
    void aRunStopsBeforeItsHitsOutgrowTheBudget() {
        QFETCH(qint64, budget);
        QFETCH(bool, earlierRows);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        window.setHitMemoryBudget(budget);
        fs::test::chooseCriterion(window, Criterion::NotContainingTabs);
        qsizetype earlier = 0;
        if (earlierRows) {
            for (int i = 0; i < 100'000; ++i) {
                window.results().appendRow({QStringLiteral("earlier")});
            }
            earlier = window.results().rowTotal();
        }
        const qint64 heldBefore = window.results().bytesHeld();
        fs::test::runSearch(window);

        const qsizetype kept = window.results().rowTotal() - earlier;
        QVERIFY2(kept > 0 && kept < kRecords, qPrintable(QString::number(kept)));
        QCOMPARE(app.ui.messageTexts(), QStringList{fs::memoryStopMessage(kept, budget)});
        // Stopped at the budget, not long before it: within one block of the list's growth and
        // the hits on their way to the list as the run saw the budget reached (at most a MiB of
        // them, which a busy window takes late).
        const qint64 grown = window.results().bytesHeld() - heldBefore;
        QVERIFY2(grown >= budget && grown <= budget + 8 * 1024 * 1024,
                 qPrintable(QString::number(grown)));
        QVERIFY(!window.searching());

        // The hits kept are the first ones, in order, and the save writes them all.
        QTemporaryDir dir;
        app.ui.saveAnswers = {dir.filePath("kept.txt")};
        fs::test::saveTextButton(window)->click();
        QFile saved(dir.filePath("kept.txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QByteArray expected = QByteArray("earlier\r\n").repeated(int(earlier));
        for (qsizetype i = 1; i <= kept; ++i) {
            expected += "v" + QByteArray::number(i) + "\r\n";
        }
        QCOMPARE(saved.readAll(), expected);
    }
};

QTEST_MAIN(HitBudgetTest)
#include "test_hit_budget.moc"
