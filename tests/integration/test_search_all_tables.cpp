#include <QComboBox>
#include <QProgressBar>
#include <QtTest>

#include "results/ResultsModel.h"
#include "search/criteria/Criterion.h"
#include "shell/WindowPointer.h"
#include "support/AppFixture.h"
#include "support/TestServer.h"

using fs::criteria::Criterion;
using fs::test::AppFixture;
using fs::test::TestServer;

namespace {

int rowOf(Criterion criterion) { return int(criterion) - 1; }

void chooseCriterion(fs::Form2& window, Criterion criterion) {
    window.Combo1->setCurrentIndex(rowOf(criterion));
    window.Combo1_Click();
}

QList<QStringList> rows(fs::ResultsModel& results) {
    QList<QStringList> all;
    for (qsizetype r = 0; r < results.rowTotal(); ++r) {
        all << results.row(r);
    }
    return all;
}

QStringList headers(fs::ResultsModel& results) {
    QStringList texts;
    for (const auto& column : results.columns()) {
        texts << column.header;
    }
    return texts;
}

}  // namespace

class SearchAllTablesTest : public QObject {
    Q_OBJECT

    QString database_;

private Q_SLOTS:
    void initTestCase() {
        FS_REQUIRE_SERVER();
        database_ = TestServer::createDatabase("alltables");
        TestServer::exec(
            {"CREATE TABLE t1 (a VARCHAR(20), b VARCHAR(20), c VARCHAR(20), d VARCHAR(20), "
             "e VARCHAR(20))",
             "INSERT INTO t1 VALUES ('x','y','z','w','v'), ('x','y','z','w','v'), "
             "('x','b b','z','w','e e'), ('x','y','z','w','v')",
             "CREATE TABLE t2 (p TEXT, q INT)",
             "INSERT INTO t2 VALUES (' lead', 1), (NULL, NULL)",
             "CREATE TABLE t3 (z INT)"},
            database_);
    }

    void findsEveryMatchingFieldWithRowFromOneAndColumnFromZero() {
        AppFixture app;
        fs::Form2& window = app.moveOn(TestServer::adminProfile(database_));
        QCOMPARE(window.Combo2->currentText(), QString("Search all tables"));
        chooseCriterion(window, Criterion::ContainingSpaces);

        QList<int> progress;
        app.ui.onProcessEvents = [&] { progress << window.ProgressBar1->value(); };
        window.PushButton1_Click();

        QCOMPARE(headers(window.results()),
                 QStringList({"Results", "Table Name", "Row", "Column"}));
        QCOMPARE(rows(window.results()),
                 QList<QStringList>({{"b b", "t1", "3", "1"},
                                     {"e e", "t1", "3", "4"},
                                     {" lead", "t2", "1", "0"}}));
        QVERIFY(app.ui.prompts.isEmpty());
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
        QCOMPARE(window.ProgressBar1->value(), 0);
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
        // t1's four records, then t2's two; the empty t3 adds nothing.
        QCOMPARE(progress, QList<int>({25, 50, 75, 100, 50, 100}));
    }
};

QTEST_MAIN(SearchAllTablesTest)
#include "test_search_all_tables.moc"
