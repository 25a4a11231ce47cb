#include <signal.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/discovery/TableDiscovery.h"
#include "core/results/ResultsModel.h"
#include "gui/shell/Chooser.h"
#include "support/AppFixture.h"
#include "support/Controls.h"
#include "support/OnTerminals.h"
#include "support/PrivateServer.h"
#include "support/TestServer.h"
#include "support/WindowChecks.h"

using fs::criteria::Criterion;
using fs::test::AppFixture;
using fs::test::TestServer;

namespace {

struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// `fieldsifter search` with a login of its own: no saved settings, the password from a file.
class Command {
public:
    explicit Command(const fs::ConnectionProfile& login) {
        QFile password(dir_.filePath("password"));
        password.open(QIODevice::WriteOnly);
        password.write(login.password.toUtf8() + "\n");
        base_ = {"search",       "--server",        login.server,       "--port",
                 login.port,     "--user",          login.user,         "--database",
                 login.database, "--password-file", password.fileName()};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(name);
        }
        process_.setProcessEnvironment(environment);
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    void start(const QStringList& arguments) {
        process_.start(QStringLiteral(FIELDSIFTER_PROGRAM), base_ + arguments);
        QVERIFY(process_.waitForStarted());
    }
    Finished finish() {
        if (!process_.waitForFinished(60000)) {
            process_.kill();
            process_.waitForFinished();
        }
        return {process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1,
                process_.readAllStandardOutput(), process_.readAllStandardError()};
    }
    Finished run(const QStringList& arguments) {
        start(arguments);
        return finish();
    }
    // With standard output and standard error on terminals.
    Finished runOnTerminals(const QStringList& arguments) {
        const fs::test::TerminalOutput output = fs::test::runOnTerminals(
            QStringLiteral(FIELDSIFTER_PROGRAM), base_ + arguments, process_.processEnvironment());
        return {output.exitCode, output.out, output.err};
    }
    qint64 pid() const { return process_.processId(); }

private:
    QTemporaryDir dir_;
    QStringList base_;
    QProcess process_;
};

// How many statements that start with `prefix` the server is running now.
int running(const fs::ConnectionProfile& login, const QString& prefix) {
    fs::db::Connection connection;
    connection.open(BuildConnectionString(login));
    fs::db::RecordSet rows =
        connection.execute("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE " +
                           TestServer::literal(prefix + "%"));
    return rows.field(0).text.toInt();
}

}  // namespace

// The command line runs the window's search: the same hits, the same bytes in both files and the
// clipboard's text on standard output, with grep's exit statuses.
class SearchCommandTest : public QObject {
    Q_OBJECT

    QString database_;

private Q_SLOTS:
    void initTestCase() {
        FS_REQUIRE_SERVER();
        database_ = TestServer::createDatabase("command");
        TestServer::exec(
            {"CREATE TABLE people (name VARCHAR(40), city VARCHAR(40), note TEXT, born DATE, "
             "size DECIMAL(6,2))",
             "INSERT INTO people VALUES ('Ann\tLee', 'Zürich', 'a b', '1990-01-02', 1.5), "
             "('bob', NULL, 'x\r\ny', NULL, NULL), ('Émile', 'Köln', NULL, '2001-12-31', "
             "-2.25), ('  pad', 'Café au lait', 'tab\there', '1970-01-01', 0)",
             "CREATE TABLE `odd ``name`` Ä` (`f ``1``` TEXT, g INT)",
             "INSERT INTO `odd ``name`` Ä` VALUES ('é and e', 1), (NULL, NULL), ('E', 2)",
             "CREATE TABLE empty_one (k INT)"},
            database_);
    }

    void filesAndOutputMatchTheWindow_data() {
        QTest::addColumn<QString>("table");  // empty: all tables
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("criterion");
        QTest::addColumn<QString>("userText");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("entireRow");
        QTest::newRow("all tables, tabs")
            << "" << QStringList() << int(Criterion::ContainingTabs) << "" << false << false;
        QTest::newRow("all tables, user text, any case")
            << "" << QStringList() << int(Criterion::ContainingUserText) << "É" << false << false;
        QTest::newRow("all tables, not containing null")
            << "" << QStringList() << int(Criterion::NotContainingNull) << "" << false << false;
        QTest::newRow("one table, entire row, not containing spaces")
            << "people" << QStringList() << int(Criterion::NotContainingSpaces) << "" << false
            << true;
        QTest::newRow("odd names, some fields, text after, match case")
            << "odd `name` Ä" << QStringList({"f `1`"}) << int(Criterion::ContainingTextAfter)
            << "é " << true << false;
        QTest::newRow("one table, entire row, pattern, match case")
            << "people" << QStringList() << int(Criterion::MatchingPattern) << "\\p{Lu}" << true
            << true;
        QTest::newRow("one table, two fields in the other order, letters")
            << "people" << QStringList({"note", "name"}) << int(Criterion::ContainingLetters) << ""
            << false << false;
    }
    void filesAndOutputMatchTheWindow() {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(int, criterion);
        QFETCH(QString, userText);
        QFETCH(bool, matchCase);
        QFETCH(bool, entireRow);
        const fs::ConnectionProfile login = TestServer::adminProfile(database_);

        AppFixture app;
        fs::SearchWindow& window = app.moveOn(login);
        QStringList arguments = {"--criterion", QString::number(criterion)};
        if (!table.isEmpty()) {
            const int row = fs::test::tableChooser(window)->findText(table);
            QVERIFY2(row > 0, qPrintable(table));
            fs::chooseRow(*fs::test::tableChooser(window), row);
            arguments << "--table" << table;
        }
        if (!fields.isEmpty()) {
            QTreeWidget* list = fs::test::fieldList(window);
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = list->topLevelItem(i);
                item->setCheckState(0,
                                    fields.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
            }
            arguments << "--fields" << fields.join(',');
        }
        fs::test::chooseCriterion(window, Criterion(criterion));
        if (!userText.isEmpty()) {
            app.ui.promptAnswers = {userText};
            arguments << "--user-text" << userText;
        }
        fs::test::matchCase(window)->setChecked(matchCase);
        if (matchCase) {
            arguments << "--match-case";
        }
        if (entireRow) {
            fs::test::entireRowOption(window)->setChecked(true);
            arguments << "--entire-row";
        }
        fs::test::startButton(window)->click();
        QVERIFY(window.results().rowTotal() > 0);  // a comparison of empty lists proves little

        Command command(login);
        app.ui.saveAnswers = {command.path("window.csv")};
        fs::test::saveCommaDelimitedButton(window)->click();
        app.ui.saveAnswers = {command.path("window.txt")};
        fs::test::saveTextButton(window)->click();
        fs::test::copyButton(window)->click();

        const Finished finished = command.run(arguments + QStringList{
                                                              "--csv",
                                                              command.path("command.csv"),
                                                              "--text",
                                                              command.path("command.txt"),
                                                          });
        QVERIFY2(finished.err.isEmpty(), finished.err.constData());
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(readAll(command.path("command.csv")), readAll(command.path("window.csv")));
        QCOMPARE(readAll(command.path("command.txt")), readAll(command.path("window.txt")));
        QCOMPARE(QString::fromUtf8(finished.out), app.ui.clipboard);

        // The statements for every hit, as the window copies them for a selection of all.
        QTreeView* view = fs::test::resultsView(window);
        view->selectAll();
        const QList<QAction*> actions = view->actions();
        QCOMPARE(actions.size(), 1);
        actions.front()->trigger();
        QVERIFY(app.ui.clipboard.contains("SELECT * FROM "));
        const Finished selected = command.run(arguments + QStringList{"--select"});
        QCOMPARE(selected.exitCode, 0);
        QCOMPARE(QString::fromUtf8(selected.out), app.ui.clipboard);
    }

    // Every database a reader may read: its own and a second one, in the server's order.
    void allDatabasesMatchTheWindow() {
        const QString second = TestServer::createDatabase("command_more");
        TestServer::exec({"CREATE TABLE more (m TEXT)", "INSERT INTO more VALUES ('x\ty'), ('z')"},
                         second);
        TestServer::createReader("fs_cmd_all", "all-pass", database_);
        TestServer::exec(
            {"GRANT SELECT ON " + TestServer::quoted(second) + ".* TO 'fs_cmd_all'@'127.0.0.1'",
             "GRANT SELECT ON " + TestServer::quoted(second) + ".* TO 'fs_cmd_all'@'localhost'"});
        fs::ConnectionProfile login = TestServer::adminProfile(database_);
        login.user = "fs_cmd_all";
        login.password = "all-pass";

        AppFixture app;
        fs::SearchWindow& window = app.moveOn(login);
        fs::chooseRow(*fs::test::tableChooser(window), fs::kAllDatabasesRow);
        fs::test::chooseCriterion(window, Criterion::ContainingTabs);
        fs::test::startButton(window)->click();
        QCOMPARE(window.results().rowTotal(), 3);  // two in people, one in more
        Command command(login);
        app.ui.saveAnswers = {command.path("window.csv")};
        fs::test::saveCommaDelimitedButton(window)->click();
        fs::test::copyButton(window)->click();

        const Finished finished = command.run(
            {"--all-databases", "--criterion", "tabs", "--csv", command.path("command.csv")});
        QVERIFY2(finished.err.isEmpty(), finished.err.constData());
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(readAll(command.path("command.csv")), readAll(command.path("window.csv")));
        QCOMPARE(QString::fromUtf8(finished.out), app.ui.clipboard);
        QVERIFY(app.ui.clipboard.contains(second));
    }

    void exitStatusesAreGreps_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("password");  // empty: the right one
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");  // part of standard error; empty: none at all
        QTest::newRow("hits") << QStringList{"--criterion", "tabs"} << "" << 0 << "";
        QTest::newRow("none") << QStringList{"--criterion", "spaces", "--table", "empty_one"} << ""
                              << 1 << "";
        QTest::newRow("wrong password")
            << QStringList{"--criterion", "tabs"} << "wrong" << 2 << "Access denied for user";
        QTest::newRow("no such table") << QStringList{"--criterion", "tabs", "--table", "nothing"}
                                       << "" << 2 << "doesn't exist";
        QTest::newRow("no such field")
            << QStringList{"--criterion", "tabs", "--table", "people", "--fields", "name,nope"}
            << "" << 2 << "table 'people' has no field 'nope'";
        QTest::newRow("entire row of a text-after search")
            << QStringList{"--criterion", "17",     "--user-text", "a",
                           "--table",     "people", "--entire-row"}
            << "" << 2 << "--entire-row does not go with criterion 17";
        QTest::newRow("pattern in the criterion")
            << QStringList{"--criterion", "regex=\\t"} << "" << 0 << "";
        QTest::newRow("pattern that does not compile")
            << QStringList{"--criterion", "regex=a(b"} << "" << 2
            << "The regular expression is not valid at character 4: ";
        QTest::newRow("all databases and one table")
            << QStringList{"--all-databases", "--table", "people", "--criterion", "tabs"} << "" << 2
            << "--all-databases and --table exclude each other";
        QTest::newRow("pattern given twice")
            << QStringList{"--criterion", "regex=a", "--user-text", "a"} << "" << 2
            << "takes no --user-text";
        QTest::newRow("prompting criterion without text")
            << QStringList{"--criterion", "no-text"} << "" << 2 << "needs --user-text";
    }
    void exitStatusesAreGreps() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, error);
        fs::ConnectionProfile login = TestServer::adminProfile(database_);
        if (!password.isEmpty()) {
            login.password = password;
        }
        Command command(login);
        const Finished finished = command.run(arguments << "--quiet");
        QCOMPARE(finished.exitCode, status);
        QVERIFY(finished.out.isEmpty());
        if (error.isEmpty()) {
            QVERIFY2(finished.err.isEmpty(), finished.err.constData());
        } else {
            QVERIFY2(QString::fromUtf8(finished.err).contains(error), finished.err.constData());
        }
    }

    // A terminal obeys the control characters it is sent: on one, those of names and values are
    // shown as escapes; a pipe gets every byte as it is.
    void terminalsSeeControlsAsEscapes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("shown");  // in the terminal's standard output
        const QStringList red = {"--criterion", "text", "--user-text", "red"};
        const QByteArray value = "v\\e[31mred\\x07\\r\\x9bK\\n";
        QTest::newRow("aligned text") << red << value + "\tt\\e]0;x\\x07\\r\\x9b2J\t1\t";
        QTest::newRow("statements")
            << (red + QStringList{"--select"})
            << QByteArray("SELECT * FROM `t\\e]0;x\\x07\\r\\x9b2J` WHERE (`c\\e[1m` <=> ");
        QTest::newRow("comma-delimited file that is the terminal")
            << (red + QStringList{"--quiet", "--csv", "/dev/stdout"}) << value + ",\r\n";
    }
    void terminalsSeeControlsAsEscapes() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, shown);
        const QString database = TestServer::createDatabase("command_controls");
        const QString table = TestServer::quoted("t\x1b]0;x\x07\r\u009b2J");
        const QString view = TestServer::quoted("w\x1b[2J\r\u009b");
        // A value that turns text red, rings, returns the cursor and sends a one-byte CSI; a
        // table named to set the window title and clear the screen; a view that fails when read.
        TestServer::exec(
            {"CREATE TABLE " + table + " (" + TestServer::quoted("c\x1b[1m") + " TEXT)",
             "INSERT INTO " + table + " VALUES (" +
                 TestServer::literal("v\x1b[31mred\x07\r\u009bK\n") + "), ('plain')",
             "CREATE TABLE base (b INT)", "CREATE VIEW " + view + " AS SELECT b FROM base",
             "DROP TABLE base"},
            database);
        Command command(TestServer::adminProfile(database));

        const Finished terminal = command.runOnTerminals(arguments);
        QVERIFY2(terminal.out.contains(shown), terminal.out.constData());
        // Standard error: the progress with the table's name, the view's failure.
        QVERIFY2(terminal.err.contains("(t\\e]0;x\\x07\\r\\x9b2J)"), terminal.err.constData());
        QVERIFY2(terminal.err.contains("references invalid table"), terminal.err.constData());
        // Nothing acts but the line ends and the progress line's own return and erase.
        for (QByteArray text : {terminal.out, terminal.err}) {
            text.replace("\r\x1b[K", "").replace("\r\n", "");
            const QString decoded = QString::fromUtf8(text);
            QVERIFY2(std::none_of(decoded.begin(), decoded.end(),
                                  [](QChar c) {
                                      return c.category() == QChar::Other_Control && c != u'\t' &&
                                             c != u'\n';
                                  }),
                     text.constData());
        }

        // Piped: the bytes as they are, on both streams.
        const Finished piped = command.run(arguments);
        QVERIFY(piped.out.contains(arguments.contains("--select")
                                       ? QByteArray("t\x1b]0;x\x07\r\xc2\x9b"
                                                    "2J` WHERE (`c\x1b[1m`")
                                       : QByteArray("v\x1b[31mred\x07\r\xc2\x9bK\n")));
        // (The server writes some controls of a name in its messages as \001B; not CR.)
        QVERIFY2(piped.err.contains("[2J\r\\009B' references invalid"), piped.err.constData());
    }

    // Ctrl+C while the server is silent in the middle of a table: the command stops at once and
    // writes the hits it found before.
    void interruptKeepsTheHitsSoFar() {
        fs::test::PrivateServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        // Far more of b than the socket and the reader's buffers hold, so a frozen server
        // leaves the command waiting inside b; long rows, so its rows stream for far longer than
        // they take to count.
        QVERIFY2(server.exec("CREATE DATABASE p CHARACTER SET utf8mb4; USE p;"
                             "CREATE TABLE a (t VARCHAR(20));"
                             "INSERT INTO a VALUES ('1'), ('none'), ('2');"
                             "CREATE TABLE b (t VARCHAR(120));"
                             "INSERT INTO b SELECT IF(seq = 1, '3', REPEAT('x', 100)) "
                             "FROM seq_1_to_300000;",
                             &error),
                 qPrintable(error));
        Command command(server.profile("p"));
        // Values made of digits: a criterion the server cannot narrow text for, so b is sent whole.
        command.start({"--criterion", "digits", "--quiet", "--text", command.path("hits.txt")});
        QElapsedTimer waited;
        waited.start();
        while (running(server.profile(), "select * from `b`") == 0 && waited.elapsed() < 30000) {
            QTest::qWait(5);
        }
        server.signal(SIGSTOP);
        QTest::qWait(200);  // the command drains what was sent and waits for the server
        QElapsedTimer stopping;
        stopping.start();
        ::kill(pid_t(command.pid()), SIGINT);
        const Finished finished = command.finish();
        const qint64 stopMs = stopping.elapsed();
        server.signal(SIGCONT);

        QCOMPARE(finished.exitCode, 128 + SIGINT);
        QVERIFY2(finished.err.contains("hit(s) found so far are kept"), finished.err.constData());
        // a's two hits, and b's one if it arrived before the server froze.
        const QByteArray hits = readAll(command.path("hits.txt"));
        QVERIFY2(hits == "1\r\n2\r\n" || hits == "1\r\n2\r\n3\r\n", hits.constData());
        // Far below the 30 s read time-out: the stop ended the wait itself.
        QVERIFY2(stopMs < 5000, qPrintable(QString::number(stopMs)));
        qInfo("stopped %lld ms after SIGINT", stopMs);
    }
};

QTEST_MAIN(SearchCommandTest)
#include "test_search_command.moc"
