#include <signal.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>
#include <atomic>
#include <functional>

#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/report/ErrorReport.h"
#include "core/results/HitSink.h"
#include "core/search/SearchFeedback.h"
#include "core/search/SearchRun.h"
#include "support/GreetingRelay.h"
#include "support/PrivateServer.h"
#include "support/TestServer.h"

using fs::SearchRun;
using fs::criteria::Criterion;
using fs::test::TestServer;

namespace {

class RecordedHits final : public fs::HitSink {
public:
    QList<QStringList> rows;
    void clearColumns() override {}
    void addColumn(const QString&, int) override {}
    void appendHit(const fs::Hit& hit) override {
        rows << QStringList{hit.value.toString(), hit.table.toString(), QString::number(hit.row),
                            QString::number(hit.column)};
    }
    quint32 addNaming(const fs::RowNaming&) override { return 0; }
    void appendRow(const QStringView* texts, const quint8*, qsizetype count,
                   const fs::RowKey&) override {
        QStringList cells;
        for (qsizetype i = 0; i < count; ++i) {
            cells << texts[i].toString();
        }
        rows << cells;
    }
    void publish() override {}
    qint64 bytesHeld() const override { return 0; }
};

class RecordedFeedback final : public fs::SearchFeedback {
public:
    QList<fs::FailureReport> failures;
    QStringList messages;
    std::function<void()> onYield;
    std::function<void()> onWait;

    std::optional<QString> askUserText(const QString&) override { return std::nullopt; }
    void setPointer(fs::MousePointer) override {}
    void setProgress(int) override {}
    void showSearching(bool) override {}
    void showMessage(const QString& text, fs::MessageIcon) override { messages << text; }
    void reportFailure(const fs::FailureReport& failure) override { failures << failure; }
    void yield() override {
        if (onYield) {
            onYield();
        }
    }
    void waitingForServer() override {
        if (onWait) {
            onWait();
        }
    }
};

fs::SearchRequest allTables(const fs::ConnectionProfile& login, const QStringList& tables) {
    fs::SearchRequest request;
    request.login = login;
    request.tables = tables;
    request.criterion = Criterion::ContainingSpaces;
    return request;
}

// Table i holds i % 7 * 150 rows (a chunk's worth of rows and more, and none), with a space in
// every 97th row's second field; the hits an all-tables search must list, in order, come with it.
struct Tables {
    QStringList names;
    QStringList statements;
    QList<QStringList> hits;
};

Tables manyTables(int count) {
    Tables tables;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("t%1").arg(i);
        const int rows = i % 7 * 150;
        tables.names << name;
        tables.statements << QStringLiteral("CREATE TABLE %1 (id INT, v VARCHAR(20))").arg(name);
        if (rows > 0) {
            tables.statements << QStringLiteral(
                                     "INSERT INTO %1 SELECT seq, IF(MOD(seq, 97) = 0, "
                                     "CONCAT('x ', seq), 'x') FROM seq_1_to_%2")
                                     .arg(name)
                                     .arg(rows);
        }
        for (int row = 97; row <= rows; row += 97) {
            tables.hits << QStringList(
                {QStringLiteral("x %1").arg(row), name, QString::number(row), "1"});
        }
    }
    return tables;
}

}  // namespace

// The all-tables search sends each table's statement while the table before it is still being
// read, and takes the row count whenever it arrives.
class SearchPipelineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FS_REQUIRE_SERVER(); }

    // Every table's hits once and in table order, whatever was sent ahead; a table that cannot be
    // opened is reported once, under its own statement number, and the run goes on.
    void sendingAheadKeepsTheHitsAndReportsAFailingTableOnce() {
        const QString database = TestServer::createDatabase("pipeline");
        Tables tables = manyTables(60);
        tables.statements << "CREATE TABLE gone (a INT)"
                          << "CREATE VIEW broken AS SELECT * FROM gone"
                          << "DROP TABLE gone";
        TestServer::exec(tables.statements, database);
        tables.names.insert(31, "broken");
        const fs::SearchRequest request =
            allTables(TestServer::adminProfile(database), tables.names);
        const fs::FixedOptions options(Criterion::ContainingSpaces, fs::DisplayMode::None);
        RecordedHits hits;
        RecordedFeedback feedback;
        SearchRun run(request, options, hits, feedback);
        QCOMPARE(run.execute(), SearchRun::Outcome::Finished);
        QCOMPARE(hits.rows, tables.hits);
        QCOMPARE(feedback.failures.size(), 1);
        QCOMPARE(feedback.failures.first().line, 148);
        QVERIFY2(feedback.failures.first().description.contains("broken"),
                 qPrintable(feedback.failures.first().description));
        QCOMPARE(feedback.messages, QStringList({"Done."}));
    }

    // The server stops answering right after a table's statement went out (its row count with
    // it): the run ends at the read timeout with one report, not at the count's long timeout.
    void aServerFrozenAfterATablesStatementEndsTheRunAtTheReadTimeout_data() {
        QTest::addColumn<QByteArray>("frozenAt");
        QTest::newRow("first table") << QByteArray("from `a`");
        QTest::newRow("table sent ahead") << QByteArray("from `b`");
    }
    void aServerFrozenAfterATablesStatementEndsTheRunAtTheReadTimeout() {
        QFETCH(QByteArray, frozenAt);
        fs::test::PrivateServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY2(server.exec("CREATE DATABASE p CHARACTER SET utf8mb4; USE p;"
                             "CREATE TABLE a (t VARCHAR(20)); INSERT INTO a VALUES ('x'), ('y y');"
                             "CREATE TABLE b (t VARCHAR(20)); INSERT INTO b VALUES ('z z');"
                             "CREATE TABLE c (t VARCHAR(20)); INSERT INTO c VALUES ('w w');"
                             "CREATE TABLE d (t VARCHAR(20)); INSERT INTO d VALUES ('v v');",
                             &error),
                 qPrintable(error));
        const qint64 pid = server.processId();
        fs::test::GreetingRelay relay(server.port(), {});
        relay.atStatement(frozenAt,
                          [pid] { fs::test::PrivateServer::signalProcess(pid, SIGSTOP); });
        QVERIFY2(relay.start(&error), qPrintable(error));
        const auto resume = qScopeGuard([&] { server.signal(SIGCONT); });
        fs::ConnectionProfile login = server.profile("p");
        login.port = QString::number(relay.port());
        fs::SearchRequest request = allTables(login, {"a", "b", "c", "d"});
        // The logins of the tables after b (sent ahead while a is read) find the server stopped
        // too; they give up within the read timeout, as they do by default (15 s against 30 s).
        request.commandTimeout = 3;
        request.connectionTimeout = 2;
        const fs::FixedOptions options(Criterion::ContainingSpaces, fs::DisplayMode::None);
        RecordedHits hits;
        RecordedFeedback feedback;
        SearchRun run(request, options, hits, feedback);
        QElapsedTimer timer;
        timer.start();
        // A run still waiting long after the read timeout is given up, so the test ends.
        feedback.onWait = [&] {
            if (timer.elapsed() > 30'000) {
                run.requestStop();
            }
        };
        const SearchRun::Outcome outcome = run.execute();
        const qint64 took = timer.elapsed();
        QCOMPARE(outcome, SearchRun::Outcome::ConnectionLost);
        QVERIFY2(took >= 2'500 && took < 15'000, qPrintable(QString::number(took)));
        QCOMPARE(feedback.failures.size(), 1);
        QCOMPARE(feedback.failures.first().line, 148);
        QVERIFY(feedback.messages.isEmpty());  // reported once; no "Done." after it
        const QList<QStringList> before = frozenAt.contains('a')
                                              ? QList<QStringList>()
                                              : QList<QStringList>({{"y y", "a", "2", "0"}});
        QCOMPARE(hits.rows, before);
    }

    // A stop while the next table's statement waits on a server that stopped answering ends the
    // run at once, not at the read timeout of what was sent ahead.
    void aStopWhileATableSentAheadWaitsEndsTheRunAtOnce() {
        fs::test::PrivateServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY2(server.exec("CREATE DATABASE p CHARACTER SET utf8mb4; USE p;"
                             "CREATE TABLE a (t VARCHAR(20));"
                             "INSERT INTO a SELECT IF(seq = 3, 'y y', 'x') FROM seq_1_to_400;"
                             "CREATE TABLE b (t VARCHAR(20)); INSERT INTO b VALUES ('z z');",
                             &error),
                 qPrintable(error));
        const qint64 pid = server.processId();
        std::atomic<bool> frozen = false;
        fs::test::GreetingRelay relay(server.port(), {});
        relay.atStatement("from `b`", [pid, &frozen] {
            fs::test::PrivateServer::signalProcess(pid, SIGSTOP);
            frozen = true;
        });
        QVERIFY2(relay.start(&error), qPrintable(error));
        const auto resume = qScopeGuard([&] { server.signal(SIGCONT); });
        fs::ConnectionProfile login = server.profile("p");
        login.port = QString::number(relay.port());
        const fs::SearchRequest request = allTables(login, {"a", "b"});
        const fs::FixedOptions options(Criterion::ContainingSpaces, fs::DisplayMode::None);
        RecordedHits hits;
        RecordedFeedback feedback;
        SearchRun run(request, options, hits, feedback);
        int yields = 0;
        int yieldsAfterStop = -1;
        QElapsedTimer sinceStop;
        const auto stopOnceFrozen = [&] {
            if (!sinceStop.isValid() && frozen) {
                sinceStop.start();
                yieldsAfterStop = 0;
                run.requestStop();
            }
        };
        feedback.onYield = [&] {
            ++yields;
            if (sinceStop.isValid()) {
                ++yieldsAfterStop;
            } else if (!frozen) {
                QThread::usleep(200);  // a's records outlast the sending of b
            }
            stopOnceFrozen();
        };
        feedback.onWait = stopOnceFrozen;
        const SearchRun::Outcome outcome = run.execute();
        QCOMPARE(outcome, SearchRun::Outcome::Stopped);
        QVERIFY(frozen);  // b was sent while a was read
        QVERIFY2(yields < 400, qPrintable(QString::number(yields)));
        QCOMPARE(yieldsAfterStop, 0);
        // The read timeout (30 s) bounds it if the stop were not heard.
        QVERIFY2(sinceStop.elapsed() < 5'000, qPrintable(QString::number(sinceStop.elapsed())));
        QCOMPARE(feedback.messages, QStringList({"Search stopped."}));
        QVERIFY(feedback.failures.isEmpty());
    }

    // Large tables read in ranges and the tables after them, side by side: the hits are those of
    // one statement per table, the sessions never more than the budget (and more than one at
    // once), and a stop in the middle ends every session of the run.
    void sideBySideReadsKeepTheHitsTheBudgetAndTheStop() {
        const QString database = TestServer::createDatabase("sidebyside");
        QStringList statements;
        QList<QStringList> expected;
        for (int table = 1; table <= 3; ++table) {
            statements
                << QStringLiteral("CREATE TABLE r%1 (id INT PRIMARY KEY, v VARCHAR(20))").arg(table)
                << QStringLiteral(
                       "INSERT INTO r%1 SELECT seq * 2, IF(MOD(seq, 499) = 0, "
                       "'a b', 'ab') FROM seq_1_to_20000")
                       .arg(table)
                << QStringLiteral("ANALYZE TABLE r%1").arg(table);
            for (int row = 499; row <= 20000; row += 499) {
                expected << QStringList{"a b", QStringLiteral("r%1").arg(table),
                                        QString::number(row), "1"};
            }
        }
        TestServer::exec(statements, database);
        fs::ConnectionProfile login = TestServer::adminProfile(database);
        login.user = QStringLiteral("fs_side_by_side");
        login.password = QStringLiteral("side-pass");
        TestServer::createReader(login.user, login.password, database);
        fs::db::Connection watcher;
        watcher.open(fs::BuildConnectionString(TestServer::adminProfile(database)));
        const auto sessions = [&] {
            fs::db::RecordSet count = watcher.execute(
                "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = " +
                TestServer::literal(login.user));
            return count.field(0).text.toInt();
        };
        for (const qint64 rowsPerRange : {qint64(0), qint64(2000)}) {
            fs::SearchRequest request = allTables(login, {"r1", "r2", "r3"});
            request.rowsPerRange = rowsPerRange;
            const fs::FixedOptions options(Criterion::ContainingSpaces, fs::DisplayMode::None);
            RecordedHits hits;
            RecordedFeedback feedback;
            SearchRun run(request, options, hits, feedback);
            int most = 0;
            int yields = 0;
            feedback.onYield = [&] {
                if (++yields % 1500 == 0) {
                    most = std::max(most, sessions());
                }
            };
            QCOMPARE(run.execute(), SearchRun::Outcome::Finished);
            QCOMPARE(hits.rows, expected);
            QVERIFY2(most <= fs::db::Connection::kDefaultSessionBudget,
                     qPrintable(QString::number(most)));
            if (rowsPerRange > 0) {
                QVERIFY2(most >= 2, qPrintable(QString::number(most)));
            }
        }
        fs::SearchRequest request = allTables(login, {"r1", "r2", "r3"});
        request.rowsPerRange = 2000;
        const fs::FixedOptions options(Criterion::ContainingSpaces, fs::DisplayMode::None);
        RecordedHits hits;
        RecordedFeedback feedback;
        SearchRun run(request, options, hits, feedback);
        int yields = 0;
        feedback.onYield = [&] {
            if (++yields == 25000) {
                run.requestStop();
            }
        };
        QCOMPARE(run.execute(), SearchRun::Outcome::Stopped);
        QCOMPARE(hits.rows, expected.mid(0, 50));  // r1's, and r2's before its row 5000
        // Every session was closed, not left to the server's timeouts.
        QTRY_COMPARE_WITH_TIMEOUT(sessions(), 0, 5000);
    }
};

QTEST_GUILESS_MAIN(SearchPipelineTest)
#include "test_search_pipeline.moc"
