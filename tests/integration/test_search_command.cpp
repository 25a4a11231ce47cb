/*
 * Runs the `fieldsifter search` command line as a child process against a test server and holds it
 * to the search window driven in-process through AppFixture. For the same search it checks the
 * saved files, the clipboard text, the copied statements and the JSON lines, and it checks
 * grep-style exit statuses, where login settings come from, connection limits, throttling by
 * server load, interrupted statements, terminal escaping and Ctrl+C. Command gives each child a
 * private directory, a password file, base arguments and an environment, and Finished carries what
 * a run leaves behind. The helpers running and compareJsonWithList query the server directly to
 * confirm what the command did or wrote. Tests that compare set up and run the window first, then
 * run the command with the matching flags.
 */
#include <signal.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <thread>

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

// What one finished child leaves behind. exitCode stays -1 unless the process exited normally, so
// a crash or a kill after the time-out never passes for a real status.
struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Reads a whole file, or gives the text "<missing>" when the file cannot be opened, so an
// unwritten file differs from an empty one in a failed comparison.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// `fieldsifter search` with a login of its own: no saved settings, the password from a file.
class Command {
public:
    // Writes the password, followed by a newline, into the private directory and names it with
    // --password-file, so the secret never appears in the argument list. XDG_CONFIG_HOME points
    // inside the same directory, so the child finds no saved settings except those saveLogin
    // writes. The display variables are removed so the child sees no display.
    explicit Command(const fs::ConnectionProfile& login) {
        QFile password(dir_.filePath("password"));
        password.open(QIODevice::WriteOnly);
        password.write(login.password.toUtf8() + "\n");
        // Every later run puts these arguments before its own, so a test's flags come after the
        // login.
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

    // Files named here live in the private directory and are deleted with the Command, which lets
    // window and command outputs sit side by side.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Names no login on the command line: it comes from where the mysql clients take it.
    void dropLogin() { base_ = {"search"}; }
    // The login window's saved login, as `settings` lines of its section.
    void saveLogin(const QByteArray& settings) {
        // The file lands under the XDG_CONFIG_HOME set in the constructor. The section header is
        // written before the caller's lines, so they read as keys of the [Fieldsifter] section.
        QDir().mkpath(dir_.filePath("config/Quarrytek"));
        QFile file(dir_.filePath("config/Quarrytek/Fieldsifter.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Fieldsifter]\n" + settings);
    }
    // Layers the variables on top of the current environment, which keeps the constructor's
    // changes. A name that is already set is replaced.
    void setEnvironment(const QList<std::pair<QString, QString>>& variables) {
        QProcessEnvironment environment = process_.processEnvironment();
        for (const auto& [name, value] : variables) {
            environment.insert(name, value);
        }
        process_.setProcessEnvironment(environment);
    }

    // Starts the child without waiting for it, so a test can act while it runs (KILL QUERY,
    // SIGSTOP, SIGINT) and collect it later with finish.
    void start(const QStringList& arguments) {
        process_.start(QStringLiteral(FIELDSIFTER_PROGRAM), base_ + arguments);
        QVERIFY(process_.waitForStarted());
    }
    // Waits up to 60 s, then kills the child and waits without a limit. Output is read only once
    // the child is gone, so it holds everything the child wrote. A killed child reports -1 through
    // the exit-status check.
    Finished finish() {
        if (!process_.waitForFinished(60000)) {
            process_.kill();
            process_.waitForFinished();
        }
        return {process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1,
                process_.readAllStandardOutput(), process_.readAllStandardError()};
    }
    // start and finish back to back, for runs that need nothing done while the child works.
    Finished run(const QStringList& arguments) {
        start(arguments);
        return finish();
    }
    // With standard output and standard error on terminals.
    Finished runOnTerminals(const QStringList& arguments) {
        // Uses process_'s environment but not process_ itself, so pid() and finish() have no
        // meaning for this kind of run.
        const fs::test::TerminalOutput output = fs::test::runOnTerminals(
            QStringLiteral(FIELDSIFTER_PROGRAM), base_ + arguments, process_.processEnvironment());
        return {output.exitCode, output.out, output.err};
    }
    // The id of the child started by start, used to send it signals. QProcess gives 0 when nothing
    // is running.
    qint64 pid() const { return process_.processId(); }

private:
    // Declared before process_, so it is destroyed after it: the directory and the password file
    // outlive the child.
    QTemporaryDir dir_;
    QStringList base_;
    QProcess process_;
};

// How many statements that start with `prefix` the server is running now.
int running(const fs::ConnectionProfile& login, const QString& prefix) {
    // A fresh connection for each call. The counting statement begins with "SELECT COUNT", so with
    // the prefixes used here it never counts itself.
    fs::db::Connection connection;
    connection.open(BuildConnectionString(login));
    fs::db::RecordSet rows =
        connection.execute("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE " +
                           TestServer::literal(prefix + "%"));
    // COUNT(*) comes back as text in the first field.
    return rows.field(0).text.toInt();
}

// The lines of `--json` against the window's list of the same search: one line per row with the
// same cells, each field the one at its column, each key naming a row that holds the value; then
// the summary.
void compareJsonWithList(const QByteArray& out, const fs::ResultsModel& list,
                         const QString& database, bool allTables) {
    // The output ends with a newline, so splitting leaves a trailing empty element. The next check
    // requires it and removes it, along with at least one other line.
    QList<QByteArray> lines = out.split('\n');
    QVERIFY(lines.size() >= 2 && lines.takeLast().isEmpty());
    // One line per listed row, plus the summary.
    QCOMPARE(lines.size(), list.rowTotal() + 1);
    // The summary is the last line. Taking it out leaves only hit lines for the loop below.
    const QJsonObject summary = QJsonDocument::fromJson(lines.takeLast()).object();
    QCOMPARE(summary["type"].toString(), "summary");
    QCOMPARE(summary["hits"].toInteger(), list.rowTotal());
    // The default is true, so a summary with no "stopped" key fails instead of passing.
    QCOMPARE(summary["stopped"].toBool(true), false);
    QVERIFY(summary["tables"].toInt() >= 1 && summary["seconds"].isDouble());
    fs::db::Connection connection;
    // An administrator connection to the searched database, used to read source values back and
    // check each hit against them.
    connection.open(BuildConnectionString(TestServer::adminProfile(database)));
    // The first value the server gives for `statement`, null for NULL.
    const auto serverValue = [&connection](const QString& statement) {
        fs::db::RecordSet rows = connection.execute(statement);
        const fs::db::FieldValue found = rows.field(0);
        return found.isNull ? QJsonValue() : QJsonValue(found.text.toString());
    };
    for (qsizetype row = 0; row < lines.size(); ++row) {
        QJsonParseError error;
        const QJsonObject hit = QJsonDocument::fromJson(lines[row], &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, lines[row].constData());
        QCOMPARE(hit["type"].toString(), "hit");
        const QString table = hit["table"].toString();
        // Numbers in the JSON (row, column, numeric values) are turned into integer text so they
        // compare with the list's cells.
        const auto shown = [](const QJsonValue& value) {
            return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
        };
        QStringList cells;
        const QJsonObject values = hit["values"].toObject();
        for (int column = 0; column < list.columnTotal(); ++column) {
            // The fixed headers map to the hit's own keys. Any other header is a field name looked
            // up in "values", which is how entire-row columns are checked.
            const QString header = list.columns()[size_t(column)].header;
            cells << (header == "Results"      ? shown(hit["value"])
                      : header == "Table Name" ? table
                      : header == "Database"   ? hit["database"].toString()
                      : header == "Row"        ? shown(hit["row"])
                      : header == "Column"     ? shown(hit["column"])
                                               : shown(values[header]));
        }
        // Cells are compared in column order, so both the content and the order of the list must
        // match.
        QCOMPARE(cells, list.row(row));
        // When the list has no Database column after the first, each hit must still carry the
        // login's database.
        if (list.columns()[1].header != "Database") {
            QCOMPARE(hit["database"].toString(), database);
        }
        const QString schema = TestServer::literal(hit["database"].toString());
        // A hit that has "field" names a single column, and its column number is checked against
        // ORDINAL_POSITION. For example, people.city has ORDINAL_POSITION 2: the query gives 1,
        // which an all-tables hit matches with column 1 and a one-table hit with column 2 minus 1.
        if (hit.contains("field")) {
            // The all-tables search counts its columns from 0, the one-table search from 1.
            QCOMPARE(
                serverValue("SELECT ORDINAL_POSITION - 1 FROM information_schema.COLUMNS "
                            "WHERE TABLE_SCHEMA = " +
                            schema + " AND TABLE_NAME = " + TestServer::literal(table) +
                            " AND COLUMN_NAME = " + TestServer::literal(hit["field"].toString())),
                QJsonValue(QString::number(hit["column"].toInt() - (allTables ? 0 : 1))));
        }
        // Each key part names a column and its value. Selecting the hit's field WHERE that column
        // equals the value must give back the hit's value. For the keyed table this reads SELECT
        // `word` … WHERE `id` = '7'.
        const QJsonObject key = hit["key"].toObject();
        for (auto part = key.begin(); part != key.end(); ++part) {
            const QString field =
                hit.contains("field") ? hit["field"].toString() : values.begin().key();
            const QJsonValue value = hit.contains("field") ? hit["value"] : values.begin().value();
            QCOMPARE(
                serverValue("SELECT " + TestServer::quoted(field) + " FROM " +
                            TestServer::quoted(hit["database"].toString()) + '.' +
                            TestServer::quoted(table) + " WHERE " + TestServer::quoted(part.key()) +
                            " = " + TestServer::literal(part.value().toString())),
                value);
        }
    }
}

}  // namespace

// The command line runs the window's search: the same hits, the same bytes in both files and the
// clipboard's text on standard output, with grep's exit statuses.
class SearchCommandTest : public QObject {
    Q_OBJECT

    QString database_;

private Q_SLOTS:
    void initTestCase() {
        // Must come before createDatabase, since every test below needs the server.
        FS_REQUIRE_SERVER();
        // database_ holds the name as created and is the login database for most tests.
        database_ = TestServer::createDatabase("command");
        // The data covers tabs, CR LF, accented text, NULLs, leading spaces, a table whose name
        // holds backticks and a non-ASCII letter, an empty table, and a keyed table. In the keyed
        // value the SQL escapes give É, a, tab, b, backslash, double quote and byte 1, which the
        // terminal check in allDatabasesMatchTheWindow expects as JSON escapes.
        TestServer::exec(
            {"CREATE TABLE people (name VARCHAR(40), city VARCHAR(40), note TEXT, born DATE, "
             "size DECIMAL(6,2))",
             "INSERT INTO people VALUES ('Ann\tLee', 'Zürich', 'a b', '1990-01-02', 1.5), "
             "('bob', NULL, 'x\r\ny', NULL, NULL), ('Émile', 'Köln', NULL, '2001-12-31', "
             "-2.25), ('  pad', 'Café au lait', 'tab\there', '1970-01-01', 0)",
             "CREATE TABLE `odd ``name`` Ä` (`f ``1``` TEXT, g INT)",
             "INSERT INTO `odd ``name`` Ä` VALUES ('é and e', 1), (NULL, NULL), ('E', 2)",
             "CREATE TABLE empty_one (k INT)",
             "CREATE TABLE keyed (id INT PRIMARY KEY, word TEXT, other TEXT)",
             "INSERT INTO keyed VALUES (7, 'Éa\tb\\\\\"\x01', NULL), (9, 'plain', 'É')"},
            database_);
    }

    // Each row describes one search, set up in the window and given to the command as the equal
    // flags. An empty field list means the window's default fields.
    void filesAndOutputMatchTheWindow_data() {
        QTest::addColumn<QString>("table");  // empty: all tables
        QTest::addColumn<QStringList>("fields");
        // Stored as int and turned back into Criterion in the test, so it can be passed on as a
        // number with --criterion.
        QTest::addColumn<int>("criterion");
        QTest::addColumn<QString>("userText");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("entireRow");
        // The rows cover all tables and one table, entire row, chosen fields and match case, which
        // exercises every header branch of compareJsonWithList.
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
        // "note,name" is the reverse of the table's column order, so the command must keep the
        // order in which the fields were listed.
        QTest::newRow("one table, two fields in the other order, letters")
            << "people" << QStringList({"note", "name"}) << int(Criterion::ContainingLetters) << ""
            << false << false;
        QTest::newRow("all tables, null")
            << "" << QStringList() << int(Criterion::ContainingNull) << "" << false << false;
        QTest::newRow("keyed table, entire row, tabs")
            << "keyed" << QStringList() << int(Criterion::ContainingTabs) << "" << false << true;
        QTest::newRow("keyed table, not containing tabs")
            << "keyed" << QStringList({"other", "word"}) << int(Criterion::NotContainingTabs) << ""
            << false << false;
    }
    // The window runs first, and its saved files, clipboard text and statements become the
    // expected output for three runs of the command.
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
            // The table must be found past the first row of the chooser.
            const int row = fs::test::tableChooser(window)->findText(table);
            QVERIFY2(row > 0, qPrintable(table));
            fs::chooseRow(*fs::test::tableChooser(window), row);
            arguments << "--table" << table;
        }
        if (!fields.isEmpty()) {
            QTreeWidget* list = fs::test::fieldList(window);
            // Every listed field is checked or unchecked, so only the named fields stay selected
            // whatever the window selected before.
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = list->topLevelItem(i);
                item->setCheckState(0,
                                    fields.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
            }
            arguments << "--fields" << fields.join(',');
        }
        fs::test::chooseCriterion(window, Criterion(criterion));
        if (!userText.isEmpty()) {
            // Answers the window's prompt for text. The command gets the same text through
            // --user-text.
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
        fs::test::runSearch(window);
        QVERIFY(window.results().rowTotal() > 0);  // a comparison of empty lists proves little

        // Built after the window search so the window's saves can go into the same private
        // directory as the command's files.
        Command command(login);
        // Each save dialog is answered with one path, so the CSV and the text file go to different
        // names.
        app.ui.saveAnswers = {command.path("window.csv")};
        fs::test::saveCommaDelimitedButton(window)->click();
        app.ui.saveAnswers = {command.path("window.txt")};
        fs::test::saveTextButton(window)->click();
        // The copy lands in app.ui.clipboard, which must equal the command's standard output.
        fs::test::copyButton(window)->click();

        // With no --quiet, --select or --json, the command writes both files and prints the
        // clipboard's text, so one run checks three outputs.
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
        // The view's only action copies the SELECT statements of the selected hits. Selecting
        // everything gives the full set that --select must print.
        view->selectAll();
        const QList<QAction*> actions = view->actions();
        QCOMPARE(actions.size(), 1);
        actions.front()->trigger();
        QVERIFY(app.ui.clipboard.contains("SELECT * FROM "));
        const Finished selected = command.run(arguments + QStringList{"--select"});
        QCOMPARE(selected.exitCode, 0);
        QCOMPARE(QString::fromUtf8(selected.out), app.ui.clipboard);

        const Finished json = command.run(arguments + QStringList{"--json"});
        QVERIFY2(json.err.isEmpty(), json.err.constData());
        QCOMPARE(json.exitCode, 0);
        // table.isEmpty() picks the all-tables column numbering that compareJsonWithList checks.
        compareJsonWithList(json.out, window.results(), database_, table.isEmpty());
    }

    // Every database a reader may read: its own and a second one, in the server's order.
    void allDatabasesMatchTheWindow() {
        // A second database with one tab hit in more, reachable only through the grants below.
        const QString second = TestServer::createDatabase("command_more");
        TestServer::exec({"CREATE TABLE more (m TEXT)", "INSERT INTO more VALUES ('x\ty'), ('z')"},
                         second);
        TestServer::createReader("fs_cmd_all", "all-pass", database_);
        // The grant is given for both hosts, since the reader may be seen from either.
        TestServer::exec(
            {"GRANT SELECT ON " + TestServer::quoted(second) + ".* TO 'fs_cmd_all'@'127.0.0.1'",
             "GRANT SELECT ON " + TestServer::quoted(second) + ".* TO 'fs_cmd_all'@'localhost'"});
        fs::ConnectionProfile login = TestServer::adminProfile(database_);
        login.user = "fs_cmd_all";
        login.password = "all-pass";

        AppFixture app;
        fs::SearchWindow& window = app.moveOn(login);
        // The chooser's all-databases row, matched on the command line by --all-databases.
        fs::chooseRow(*fs::test::tableChooser(window), fs::kAllDatabasesRow);
        fs::test::chooseCriterion(window, Criterion::ContainingTabs);
        fs::test::runSearch(window);
        QCOMPARE(window.results().rowTotal(), 4);  // two in people, one in keyed, one in more
        Command command(login);
        app.ui.saveAnswers = {command.path("window.csv")};
        fs::test::saveCommaDelimitedButton(window)->click();
        fs::test::copyButton(window)->click();

        // The criterion is given by name here and by number in the other tests, so both forms are
        // exercised.
        const Finished finished = command.run(
            {"--all-databases", "--criterion", "tabs", "--csv", command.path("command.csv")});
        QVERIFY2(finished.err.isEmpty(), finished.err.constData());
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(readAll(command.path("command.csv")), readAll(command.path("window.csv")));
        QCOMPARE(QString::fromUtf8(finished.out), app.ui.clipboard);
        // Proves the second database's hit is among those printed, not only counted.
        QVERIFY(app.ui.clipboard.contains(second));
        const Finished json = command.run({"--all-databases", "--criterion", "tabs", "--json"});
        QCOMPARE(json.exitCode, 0);
        compareJsonWithList(json.out, window.results(), database_, true);
        // The JSON must name the second database on its hit.
        QVERIFY(json.out.contains("\"database\":\"" + second.toUtf8() + '"'));
        // At a terminal every character outside printable ASCII is an escape.
        const Finished shown = command.runOnTerminals({"--criterion", "tabs", "--json"});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY2(shown.out.contains("\"value\":\"\\u00c9a\\tb\\\\\\\"\\u0001\""), shown.out);
        // Every byte written to the terminal is a line end or printable ASCII.
        for (const char byte : shown.out) {
            QVERIFY2(byte == '\n' || byte == '\r' || (byte >= 0x20 && byte < 0x7F), shown.out);
        }
    }

    // 0 when there are hits, 1 when there are none, 2 for any error, with a part of the message
    // expected on standard error.
    void exitStatusesAreGreps_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("password");  // empty: the right one
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");  // part of standard error; empty: none at all
        QTest::newRow("hits") << QStringList{"--criterion", "tabs"} << "" << 0 << "";
        // The empty table can hold no hits, so this row gives status 1 without an error.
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
        // The test server offers no TLS.
        QTest::newRow("TLS required")
            << QStringList{"--criterion", "tabs", "--ssl-mode=required"} << "" << 2
            << "TLS/SSL error: ssl-mode=required (the command line) requires TLS, but the server "
               "does not support it";
        QTest::newRow("verification asked for")
            << QStringList{"--criterion", "tabs", "--ssl-verify-server-cert"} << "" << 2
            << "SSL is required, but the server does not support it";
        QTest::newRow("CA verification without a CA")
            << QStringList{"--criterion", "tabs", "--ssl-mode", "VERIFY_CA"} << "" << 2
            << "ssl-mode=VERIFY_CA (the command line) needs ssl-ca or ssl-capath";
        QTest::newRow("unknown TLS mode")
            << QStringList{"--criterion", "tabs", "--ssl-mode", "VERIFY"} << "" << 2
            << "--ssl-mode takes DISABLED, PREFERRED, REQUIRED, VERIFY_CA or VERIFY_IDENTITY";
        // The test adds --quiet to every row, so --json here makes two outputs at once.
        QTest::newRow("two outputs") << QStringList{"--criterion", "tabs", "--json"} << "" << 2
                                     << "--select, --json and --quiet exclude each other";
        // Turning TLS off works against a server that offers none.
        QTest::newRow("TLS turned off")
            << QStringList{"--criterion", "tabs", "--ssl-mode=DISABLED"} << "" << 0 << "";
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
        // --quiet is added to every row, so standard output must stay empty even when there are
        // hits. The fetched list is changed, not the data row.
        const Finished finished = command.run(arguments << "--quiet");
        QCOMPARE(finished.exitCode, status);
        QVERIFY(finished.out.isEmpty());
        if (error.isEmpty()) {
            QVERIFY2(finished.err.isEmpty(), finished.err.constData());
        } else {
            QVERIFY2(QString::fromUtf8(finished.err).contains(error), finished.err.constData());
        }
    }

    // Read-only accounts often may hold only so many connections: whatever the limit, every kind
    // of search, from the command line and from the window, gives the hits it gives without one
    // and reports nothing. (limit 0: none, with the budget on the command line instead.)
    void aConnectionLimitNeverFailsTheSearch_data() {
        // limit is the account's MAX_USER_CONNECTIONS. 0 keeps the unlimited reader and passes
        // --max-sessions instead.
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("window");
        // Every limit is tried with each scope: all tables, one table and all databases.
        for (int limit : {1, 2, 3, 5}) {
            QTest::addRow("all tables, limit %d", limit) << limit << QStringList{} << false;
            QTest::addRow("one table, limit %d", limit)
                << limit << QStringList{"--table", "big3"} << false;
            QTest::addRow("all databases, limit %d", limit)
                << limit << QStringList{"--all-databases"} << false;
        }
        QTest::newRow("window, all tables, limit 1") << 1 << QStringList{} << true;
        QTest::newRow("window, all tables, limit 3") << 3 << QStringList{} << true;
        QTest::newRow("one session by the budget") << 0 << QStringList{"--max-sessions=1"} << false;
    }
    void aConnectionLimitNeverFailsTheSearch() {
        QFETCH(int, limit);
        QFETCH(QStringList, arguments);
        QFETCH(bool, window);
        // A static local, so the six 40 000-row tables are built once for every data row of this
        // test. seq_1_to_40000 is MariaDB's sequence table. In bigN a row holds a tab where seq is
        // divisible by 97 + N: big1 has one every 98th row, 408 in all.
        static const QString database = [] {
            const QString name = TestServer::createDatabase("budget");
            QStringList statements;
            for (int table = 1; table <= 6; ++table) {
                statements << QStringLiteral(
                                  "CREATE TABLE big%1 (id INT PRIMARY KEY, a TEXT, b "
                                  "VARCHAR(20)) ENGINE=InnoDB")
                                  .arg(table)
                           << QStringLiteral(
                                  "INSERT INTO big%1 SELECT seq, IF(MOD(seq, %2) = 0, "
                                  "CONCAT('t\\t', seq), REPEAT('x', 40)), seq FROM "
                                  "seq_1_to_40000")
                                  .arg(table)
                                  .arg(97 + table);
            }
            TestServer::exec(statements, name);
            return name;
        }();
        // A reader without a limit, who sees the same databases.
        fs::ConnectionProfile reader = TestServer::adminProfile(database);
        reader.user = QStringLiteral("fs_no_limit");
        reader.password = QStringLiteral("limit-pass");
        TestServer::createReader(reader.user, reader.password, database);
        const QStringList search = QStringList{"--criterion", "tabs"} + arguments;
        Command unlimited(reader);
        const Finished expected =
            unlimited.run(search + QStringList{"--csv", unlimited.path("all.csv")});
        QCOMPARE(expected.exitCode, 0);

        fs::ConnectionProfile login = reader;
        // Each limit gets its own account, so rows never share a connection cap. The cap is set
        // for the account at 127.0.0.1.
        if (limit > 0) {
            login.user = QStringLiteral("fs_limit%1").arg(limit);
            login.password = QStringLiteral("limit-pass");
            TestServer::createReader(login.user, login.password, database);
            TestServer::exec({QStringLiteral("ALTER USER %1@'127.0.0.1' WITH "
                                             "MAX_USER_CONNECTIONS %2")
                                  .arg(TestServer::literal(login.user))
                                  .arg(limit)});
        }
        Command limited(login);
        // The window's search must end with the single message "Done." and save the same bytes the
        // unlimited command wrote.
        if (window) {
            AppFixture app;
            fs::SearchWindow& searchWindow = app.moveOn(login);
            fs::test::chooseCriterion(searchWindow, Criterion::ContainingTabs);
            fs::test::runSearch(searchWindow);
            QCOMPARE(app.ui.messageTexts(), QStringList{"Done."});
            app.ui.saveAnswers = {limited.path("window.csv")};
            fs::test::saveCommaDelimitedButton(searchWindow)->click();
            QCOMPARE(readAll(limited.path("window.csv")), readAll(unlimited.path("all.csv")));
            return;
        }
        const Finished finished =
            limited.run(search + QStringList{"--csv", limited.path("limited.csv")});
        QVERIFY2(finished.err.isEmpty(), finished.err.constData());
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(readAll(limited.path("limited.csv")), readAll(unlimited.path("all.csv")));
        // More tabs than 40000 / 110 = 363 proves real hits came through. Even big3 alone has 400.
        QVERIFY(readAll(limited.path("limited.csv")).count('\t') > 40000 / 110);
    }

    // Where each login setting comes from, as --print-defaults shows it: the command line, the
    // saved login, the option files, the environment, the defaults, in that order (the files of
    // --defaults-file and --defaults-extra-file before the saved login). %1 is the private HOME.
    void loginSettingsComeFromWhereTheClientsTakeThem_data() {
        // Each row sets up arguments, an optional saved login and a ~/.my.cnf, then lists lines
        // that --print-defaults must contain. Lines it does not list are not checked.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QByteArray>("myCnf");
        QTest::addColumn<QStringList>("expected");  // lines of the listing, with %1 for HOME
        // Host, user and password come from [client]. Port and database come from the program's
        // own group.
        const QByteArray cnf =
            "[client]\nhost=filehost\nuser=fileuser\npassword=filepw\n"
            "[fieldsifter]\nport=3310\ndatabase=filedb\n";
        // MyDatabase is empty, so the database still comes from the option file.
        const QByteArray saved = "MyServer=savedhost\nMyUser=saveduser\nMyDatabase=\n";
        QTest::newRow("the files alone")
            << QStringList{} << QByteArray() << cnf
            << QStringList{"host         filehost  (%1/.my.cnf)", "port         3310  (%1/.my.cnf)",
                           "user         fileuser  (%1/.my.cnf)",
                           "password     *****  (%1/.my.cnf)", "database     filedb  (%1/.my.cnf)"};
        QTest::newRow("a flag beats the saved login, which beats [client]")
            << QStringList{"-ucli", "-P", "3399"} << saved << cnf
            << QStringList{"host         savedhost  (the saved login)",
                           "port         3399  (the command line)",
                           "user         cli  (the command line)",
                           "database     filedb  (%1/.my.cnf)"};
        QTest::newRow("without the saved login")
            << QStringList{"--no-saved-login", "--host=clihost"} << saved << cnf
            << QStringList{"host         clihost  (the command line)",
                           "user         fileuser  (%1/.my.cnf)"};
        QTest::newRow("an extra file beats the saved login")
            << QStringList{"--defaults-extra-file=%1/extra.cnf"} << saved << cnf
            << QStringList{"host         extrahost  (%1/extra.cnf)",
                           "user         fileuser  (%1/.my.cnf)",
                           "database     filedb  (%1/.my.cnf)"};
        // Only extra.cnf is read, so the port falls through to MYSQL_TCP_PORT and ~/.my.cnf is not
        // listed among the option files.
        QTest::newRow("only the defaults file")
            << QStringList{"--defaults-file", "%1/extra.cnf", "--no-saved-login"} << saved << cnf
            << QStringList{"host         extrahost  (%1/extra.cnf)",
                           "port         3311  (MYSQL_TCP_PORT)", "option files: %1/extra.cnf"};
        // With no files and no saved login, every setting shown comes from the MYSQL_* variables
        // set by the test.
        QTest::newRow("no files, then the environment")
            << QStringList{"--no-defaults", "--no-saved-login"} << saved << cnf
            << QStringList{"host         envhost  (MYSQL_HOST)",
                           "port         3311  (MYSQL_TCP_PORT)",
                           "socket       %1/env.sock  (MYSQL_UNIX_PORT)",
                           "password     *****  (MYSQL_PWD)", "option files: none"};
        QTest::newRow("a group suffix")
            << QStringList{"--defaults-group-suffix=_prod", "--no-saved-login"} << QByteArray()
            << cnf + "[client_prod]\nhost=prodhost\n"
            << QStringList{"host         prodhost  (%1/.my.cnf)"};
        QTest::newRow("a password on the command line")
            << QStringList{"-pS3cret-arg", "--no-saved-login"} << QByteArray() << QByteArray()
            << QStringList{"password     *****  (the command line)"};
    }
    // HOME is replaced by a temporary directory, so the option files read are only the two written
    // here.
    void loginSettingsComeFromWhereTheClientsTakeThem() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, saved);
        QFETCH(QByteArray, myCnf);
        QFETCH(QStringList, expected);
        QTemporaryDir home;
        const auto write = [&](const char* name, const QByteArray& text) {
            QFile file(home.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write(".my.cnf", myCnf);
        // Written for every row but read only by the rows that name it.
        write("extra.cnf", "[client]\nhost=extrahost\n");
        // The login given here only fills the password file. dropLogin leaves "search" as the sole
        // base argument.
        Command command(TestServer::adminProfile(database_));
        command.dropLogin();
        // An empty saved login writes no settings file at all.
        if (!saved.isEmpty()) {
            command.saveLogin(saved);
        }
        command.setEnvironment({{"HOME", home.path()},
                                {"MYSQL_HOST", "envhost"},
                                {"MYSQL_TCP_PORT", "3311"},
                                {"MYSQL_UNIX_PORT", home.filePath("env.sock")},
                                {"MYSQL_PWD", "envpw"}});
        // %1 in the arguments is replaced by the private HOME. Expected lines are filled the same
        // way below.
        for (QString& argument : arguments) {
            argument.replace("%1", home.path());
        }
        const Finished finished = command.run(arguments << "--print-defaults");
        QCOMPARE(finished.exitCode, 0);
        const QStringList lines = QString::fromUtf8(finished.out).split('\n');
        for (const QString& line : expected) {
            QVERIFY2(lines.contains(QString(line).replace("%1", home.path())),
                     qPrintable(line + " in\n" + finished.out));
        }
        // The password given with -p must never be echoed, masked or not, and the
        // insecure-password warning must appear exactly when it was given.
        QVERIFY(!finished.out.contains("S3cret") && !finished.err.contains("S3cret"));
        QCOMPARE(finished.err.contains("Using a password on the command line can be insecure."),
                 arguments.contains("-pS3cret-arg"));
    }

    // A ~/.my.cnf that alone holds the login logs in, over TCP and through the local socket; a
    // login that fails names what it tried and where that came from, and never the password.
    void aLoginFromMyCnf_data() {
        // The placeholders are filled by fill from the administrator login and the test socket.
        QTest::addColumn<QString>("myCnf");  // %1 host, %2 port, %3 socket, %4 user, %5 password
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("TCP") << "[client]\nhost=%1\nport=%2\nuser=%4\npassword=%5\n"
                             << QStringList{} << 0 << "";
        QTest::newRow("the socket alone") << "[client]\nsocket=%3\nuser=%4\npassword=%5\n"
                                          << QStringList{} << 0 << "";
        // The file's socket does not exist. The run succeeds only if --protocol=TCP and -h make
        // the command use the file's port over TCP.
        QTest::newRow("TCP chosen over the socket")
            << "[client]\nsocket=/nonexistent\nport=%2\nuser=%4\npassword=%5\n"
            << QStringList{"--protocol=TCP", "-h", "127.0.0.1"} << 0 << "";
        // The error must name each part of the login that was tried and the file it came from.
        QTest::newRow("a wrong password on the command line")
            << "[client]\nhost=%1\nport=%2\nuser=%4\n"
            << QStringList{"-pWr0ng-pw"} << 2
            << "the login was user '%4' (from HOME/.my.cnf) at %1:%2 (host from HOME/.my.cnf, "
               "port from HOME/.my.cnf)";
        QTest::newRow("-p without a terminal")
            << "[client]\nhost=%1\n"
            << QStringList{"-p"} << 2 << "--password needs a terminal to ask on";
    }
    // The wrong password given with -p must appear nowhere in standard error.
    void aLoginFromMyCnf() {
        QFETCH(QString, myCnf);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, error);
        const fs::ConnectionProfile admin = TestServer::adminProfile(database_);
        QTemporaryDir home;
        // The placeholders are filled first, then HOME, so the "HOME/.my.cnf" in an expected error
        // becomes the real path.
        const auto fill = [&](QString text) {
            return text.replace("%1", admin.server)
                .replace("%2", admin.port)
                .replace("%3", qEnvironmentVariable("FIELDSIFTER_TEST_SOCKET"))
                .replace("%4", admin.user)
                .replace("%5", admin.password)
                .replace("HOME", home.path());
        };
        QFile file(home.filePath(".my.cnf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The database line is added to every row, so the file alone names the whole login.
        file.write(fill(myCnf + "database=" + database_ + "\n").toUtf8());
        file.close();
        // The administrator login only fills the unused password file. dropLogin leaves the login
        // to the .my.cnf.
        Command command(admin);
        command.dropLogin();
        command.setEnvironment({{"HOME", home.path()}});
        const Finished finished =
            command.run(arguments + QStringList{"--criterion", "tabs", "--quiet"});
        QCOMPARE(finished.exitCode, status);
        const QString err = QString::fromUtf8(finished.err);
        QVERIFY2(error.isEmpty() ? err.isEmpty() : err.contains(fill(error)), qPrintable(err));
        QVERIFY(!err.contains("Wr0ng-pw"));
    }

    // A ~/.my.cnf anyone may write to is ignored with the mysql clients' warning, and no option
    // file of the program's own is left in the temporary folder.
    void aWorldWritableOptionFileIsIgnored() {
        // If the file were read, ssl-mode=REQUIRED would make the login fail against the TLS-less
        // test server. Exit status 0 therefore shows it was ignored.
        QTemporaryDir home;
        QFile options(home.filePath(".my.cnf"));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write("[client]\nssl-mode=REQUIRED\n");
        options.close();
        // Adds write permission for others on top of the file's existing permissions.
        QVERIFY(options.setPermissions(options.permissions() | QFileDevice::WriteOther));
        // TMPDIR points at a fresh directory that must still be empty after the run.
        QTemporaryDir temporary;
        Command command(TestServer::adminProfile(database_));
        command.setEnvironment({{"HOME", home.path()}, {"TMPDIR", temporary.path()}});
        const Finished finished = command.run({"--criterion", "tabs", "--quiet"});
        QCOMPARE(finished.exitCode, 0);
        // Standard error must hold exactly the warning line and nothing else.
        QCOMPARE(finished.err, "fieldsifter search: Warning: World-writable config file '" +
                                   QFile::encodeName(options.fileName()) + "' is ignored\n");
        QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Sessions held busy with SELECT SLEEP() load the server: under --max-load the search's
    // statements wait until they end; --critical-load stops it while they run, says why and exits
    // 2. The search's own statements do not count as load.
    void theServersLoadThrottlesTheSearch_data() {
        // The server's load comes from three sleeping sessions. beforeTheSleepsEnd says whether
        // the command must return while they still run.
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("beforeTheSleepsEnd");
        // Three sleepers exceed 2, so the search waits for the sleeps to end and then succeeds.
        QTest::newRow("max-load") << "--max-load=Threads_running=2" << 0 << "" << false;
        // The search's own statement is not counted, so the count reported is the three sleepers,
        // over 2.
        QTest::newRow("critical-load")
            << "--critical-load=threads_running=2,Connections=100000" << 2
            << "Search stopped: threads_running is 3, over its critical load of 2." << true;
        // 4 is above the three sleepers, so the search is not held back.
        QTest::newRow("under the limit") << "--max-load=Threads_running=4" << 0 << "" << true;
    }
    void theServersLoadThrottlesTheSearch() {
        QFETCH(QString, option);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(bool, beforeTheSleepsEnd);
        // A private server, so other tests' sessions do not add to Threads_running.
        fs::test::PrivateServer server;
        QString problem;
        QVERIFY2(server.start(&problem), qPrintable(problem));
        QVERIFY2(server.exec("CREATE DATABASE p CHARACTER SET utf8mb4; USE p;"
                             "CREATE TABLE a (t VARCHAR(20)); INSERT INTO a VALUES ('x\ty');",
                             &problem),
                 qPrintable(problem));
        // sleeping counts threads whose connection is open. ended turns true as soon as any sleep
        // returns.
        std::atomic<int> sleeping = 0;
        std::atomic<bool> ended = false;
        std::vector<std::thread> sleepers;
        for (int i = 0; i < 3; ++i) {
            // Each thread opens its own connection with a copy of the profile and sleeps 4 s on
            // it.
            sleepers.emplace_back([&, profile = server.profile()] {
                fs::db::Connection connection;
                connection.open(BuildConnectionString(profile));
                ++sleeping;
                connection.execute("(SELECT SLEEP(4))");  // alone: no row count beside it
                ended = true;
            });
        }
        // Waits until all three threads are connected and the server shows three sleeps running,
        // so the load is in place before the command starts.
        while (sleeping < 3 || running(server.profile(), "(SELECT SLEEP") < 3) {
            QTest::qWait(5);
        }
        Command command(server.profile("p"));
        const Finished finished = command.run({"--criterion", "tabs", option});
        // Read before joining the threads, so it records whether any sleep had ended when the
        // command returned. The joins then wait out the rest of the 4 s.
        const bool sleepsHadEnded = ended;
        for (std::thread& sleeper : sleepers) {
            sleeper.join();
        }
        QCOMPARE(finished.exitCode, status);
        QVERIFY2(error.isEmpty() ? finished.err.isEmpty() : finished.err.contains(error.toUtf8()),
                 finished.err.constData());
        // Hits go to standard output only when the run succeeds.
        QCOMPARE(finished.out.isEmpty(), status != 0);
        QCOMPARE(sleepsHadEnded, !beforeTheSleepsEnd);
    }

    // A statement the server gives up (its time limit, KILL QUERY) is reported once, with the
    // table it read; the search goes on with the next table.
    void anInterruptedStatementNamesItsTable_data() {
        // killed chooses KILL QUERY from a second connection. Otherwise a 0.5 s statement time
        // limit on the account stops the read.
        QTest::addColumn<bool>("killed");  // else the account's MAX_STATEMENT_TIME
        QTest::addColumn<QString>("error");
        QTest::newRow("statement time limit")
            << false << "Query execution was interrupted (max_statement_time exceeded)";
        QTest::newRow("KILL QUERY") << true << "Query execution was interrupted";
    }
    void anInterruptedStatementNamesItsTable() {
        QFETCH(bool, killed);
        QFETCH(QString, error);
        const QString database = TestServer::createDatabase("interrupted");
        // Reading the view sleeps 20 s, so its statement is the one stopped. Tables a and c each
        // hold a tab hit that must still be printed.
        TestServer::exec({"CREATE TABLE a (v TEXT)", "INSERT INTO a VALUES ('a\tb')",
                          "CREATE VIEW `b\nslow` AS SELECT SLEEP(20) AS pause",
                          "CREATE TABLE c (v TEXT)", "INSERT INTO c VALUES ('c\td')"},
                         database);
        fs::ConnectionProfile login = TestServer::adminProfile(database);
        // The limit is set for both hosts the reader may be seen from.
        if (!killed) {
            login.user = "fs_cmd_timed";
            login.password = "timed-pass";
            TestServer::createReader(login.user, login.password, database);
            for (const char* host : {"127.0.0.1", "localhost"}) {
                TestServer::exec({"ALTER USER 'fs_cmd_timed'@'" + QString(host) +
                                  "' WITH MAX_STATEMENT_TIME 0.5"});
            }
        }
        Command command(login);
        // Started without waiting, so the statement reading the view can be found and killed while
        // it runs.
        command.start({"--criterion", "tabs"});
        if (killed) {
            fs::db::Connection connection;
            connection.open(BuildConnectionString(TestServer::adminProfile()));
            QString id;
            // Polls every 10 ms, up to 1000 times, for the session reading the view.
            for (int wait = 0; wait < 1000 && id.isEmpty(); ++wait) {
                QTest::qWait(10);
                fs::db::RecordSet rows = connection.execute(
                    "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                    "'select * from `b\nslow`%'");
                id = rows.eof() ? QString() : rows.field(0).text.toString();
            }
            QVERIFY(!id.isEmpty());
            // KILL QUERY ends the statement but keeps the session, so the search can go on with
            // the next table.
            connection.execute("KILL QUERY " + id);
        }
        const Finished finished = command.finish();
        // Status 2 reports the interrupted table even though hits were printed.
        QCOMPARE(finished.exitCode, 2);
        // The login's own database: the table alone names it.
        QCOMPARE(finished.err,
                 "fieldsifter search: " + error.toUtf8() + " (reading table b\\nslow)\n");
        QVERIFY2(finished.out.contains("a\tb") && finished.out.contains("c\td"),
                 finished.out.constData());
    }

    // A terminal obeys the control characters it is sent: on one, those of names and values are
    // shown as escapes; a pipe gets every byte as it is.
    void terminalsSeeControlsAsEscapes_data() {
        // Each row is a set of arguments and the escaped bytes its terminal output must contain.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("shown");  // in the terminal's standard output
        const QStringList red = {"--criterion", "text", "--user-text", "red"};
        // The control characters of the value as the command must show them on a terminal,
        // matching the value inserted below.
        const QByteArray value = "v\\e[31mred\\x07\\r\\x9bK\\n";
        QTest::newRow("aligned text") << red << value + "\tt\\e]0;x\\x07\\r\\x9b2J\t1\t";
        QTest::newRow("statements")
            << (red + QStringList{"--select"})
            << QByteArray("SELECT * FROM `t\\e]0;x\\x07\\r\\x9b2J` WHERE (`c\\e[1m` <=> ");
        // A CSV path that is the terminal is escaped like standard output.
        QTest::newRow("comma-delimited file that is the terminal")
            << (red + QStringList{"--quiet", "--csv", "/dev/stdout"}) << value + ",\r\n";
    }
    void terminalsSeeControlsAsEscapes() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, shown);
        const QString database = TestServer::createDatabase("command_controls");
        // The QString escapes include U+009B, which UTF-8 encodes as the two bytes C2 9B, as the
        // piped check below expects.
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

        // Both streams are terminals, so names and values in each must be escaped.
        const Finished terminal = command.runOnTerminals(arguments);
        QVERIFY2(terminal.out.contains(shown), terminal.out.constData());
        // Standard error: the progress with the table's name, the view's failure.
        QVERIFY2(terminal.err.contains("(t\\e]0;x\\x07\\r\\x9b2J)"), terminal.err.constData());
        QVERIFY2(terminal.err.contains("references invalid table"), terminal.err.constData());
        // Nothing acts but the line ends and the progress line's own return and erase.
        for (QByteArray text : {terminal.out, terminal.err}) {
            // Removes the progress line's return-and-erase and the CR LF line ends. After that, no
            // control character other than tab or newline may remain.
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
        // In a pipe the same text arrives as raw bytes, U+009B included as C2 9B, both for
        // statements and for values.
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
        // A private server, so it can be frozen with SIGSTOP without touching other tests.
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
        // Waits up to 30 s for the server to start sending b, so the freeze happens with the
        // command inside that table.
        while (running(server.profile(), "select * from `b`") == 0 && waited.elapsed() < 30000) {
            QTest::qWait(5);
        }
        // Freezes the whole server process, so no more rows arrive and the command blocks on its
        // read.
        server.signal(SIGSTOP);
        QTest::qWait(200);  // the command drains what was sent and waits for the server
        QElapsedTimer stopping;
        stopping.start();
        ::kill(pid_t(command.pid()), SIGINT);
        const Finished finished = command.finish();
        const qint64 stopMs = stopping.elapsed();
        // The server is resumed only after the command is collected, so the measured stop cannot
        // be helped by the server waking up.
        server.signal(SIGCONT);

        // The shell convention for death by a signal: 130 where SIGINT is 2.
        QCOMPARE(finished.exitCode, 128 + SIGINT);
        QVERIFY2(finished.err.contains("hit(s) found so far are kept"), finished.err.constData());
        // a's two hits, and b's one if it arrived before the server froze.
        const QByteArray hits = readAll(command.path("hits.txt"));
        // Lines end in CR LF. The third hit is the '3' in b's first row, present only if it
        // arrived before the freeze.
        QVERIFY2(hits == "1\r\n2\r\n" || hits == "1\r\n2\r\n3\r\n", hits.constData());
        // Far below the 30 s read time-out: the stop ended the wait itself.
        QVERIFY2(stopMs < 5000, qPrintable(QString::number(stopMs)));
        // Reports the measured stop time in the test log even when the test passes.
        qInfo("stopped %lld ms after SIGINT", stopMs);
    }
};

// Generates main, which creates the application object the window tests need and runs every
// private slot in order.
QTEST_MAIN(SearchCommandTest)
#include "test_search_command.moc"
