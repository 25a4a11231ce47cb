// From hits back to their rows: the statements made for a selection of hits, run on the server,
// return exactly the rows the hits were found in, over keys and values of every column type;
// reading a key as well never changes a one-table search's row numbers.
#include <QtTest>
#include <algorithm>

#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/results/ResultsModel.h"
#include "core/results/RowSelect.h"
#include "core/search/SearchFeedback.h"
#include "core/search/SearchRun.h"
#include "support/OptionHome.h"
#include "support/QuietFeedback.h"
#include "support/TestServer.h"

using fs::DisplayMode;
using fs::criteria::Criterion;
using fs::test::QuietFeedback;
using fs::test::TestServer;
using Rows = QList<QStringList>;

namespace {

// Each value of a row as text, NULL apart from every text.
Rows readRows(fs::db::Connection& connection, const QString& statement) {
    Rows rows;
    fs::db::RecordSet records;
    records.open(statement, connection);
    for (; !records.eof(); records.moveNext()) {
        QStringList row;
        for (int field = 0; field < records.fieldCount(); ++field) {
            const fs::db::FieldValue value = records.field(field);
            row << (value.isNull ? QStringLiteral("<NULL>") : u'=' + value.text.toString());
        }
        rows << row;
    }
    return rows;
}

Rows sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

Rows distinct(Rows rows) {
    rows = sorted(std::move(rows));
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// What every value of the tables below runs into: quotes, backslashes, controls, NUL, non-ASCII.
const QString kHostile = QStringLiteral(
    "CONCAT('it''s \\\\ 100%', CHAR(0), '\\t\\r\\n\"`', "
    "_utf8mb4 X'E284AA', _utf8mb4 X'F09F9880', ' ')");

}  // namespace

class RowSelectTest : public QObject {
    Q_OBJECT

    QString database_;
    fs::db::Connection connection_;

    struct Found {
        fs::ResultsModel hits;
        std::vector<qsizetype> selected;
    };

    // Searches, then selects every `step`-th hit from `first` on. By default every value is a
    // hit, NULL included.
    void search(Found& found, fs::SearchRequest request, DisplayMode display, int first, int step,
                Criterion criterion = Criterion::NotContainingUserText,
                const QString& userText = QStringLiteral("\u2603 never here")) {
        request.login = TestServer::adminProfile(database_);
        request.criterion = criterion;
        request.userText = userText;
        const fs::FixedOptions options(request.criterion, display);
        QuietFeedback feedback;
        fs::SearchRun run(request, options, found.hits, feedback);
        QCOMPARE(run.execute(), fs::SearchRun::Outcome::Finished);
        QCOMPARE(feedback.failures, QStringList());
        for (qsizetype row = first; row < found.hits.rowTotal(); row += step) {
            found.selected.push_back(row);
        }
        QVERIFY(!found.selected.empty());
    }

    // The statements for the selection, run one by one: each table's rows, by table name.
    QHash<QString, Rows> runStatements(const QString& text, QStringList* comments) {
        QHash<QString, Rows> returned;
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1String("-- "))) {
                *comments << line;
                continue;
            }
            const qsizetype from = line.indexOf(QLatin1String(" FROM `")) + 7;
            const qsizetype end = line.indexOf(QLatin1String("` WHERE "));
            if (from < 7 || end < from || !line.endsWith(u';')) {
                QTest::qFail(qPrintable("not a statement: " + line), __FILE__, __LINE__);
                return {};
            }
            returned[line.mid(from, end - from)] += readRows(connection_, line);
        }
        return returned;
    }

private Q_SLOTS:
    void initTestCase() {
        FS_REQUIRE_SERVER();
        database_ = TestServer::createDatabase("rowselect");
        const QString everyType = QStringLiteral(
            "ti TINYINT, u BIGINT UNSIGNED, d DECIMAL(40,20), f FLOAT, db DOUBLE, dd DATE, "
            "tm TIME(6), dt DATETIME(6), ts TIMESTAMP(3) NULL, y YEAR, bt BIT(12), "
            "e ENUM('a','b''c','\u212A'), st SET('x','y'), bl BLOB, vb VARBINARY(20), "
            "l1 VARCHAR(40) CHARACTER SET latin1, tx TEXT, js JSON");
        const auto values = [&](int n) {
            const QString i = QString::number(n);
            return QStringLiteral(
                       "%1 - 5, 18446744073709551615 - %1, -%1.12345678901234567891, "
                       "0.1 * %1 + 1e-7, 0.1 + 0.2 * %1, '2024-02-29' - INTERVAL %1 DAY, "
                       "'-838:59:58.999999', '9999-12-31 23:59:59.999999' - INTERVAL %1 MINUTE, "
                       "'2038-01-19 03:14:07.123', 1901 + %1, b'101010101010' - %1, "
                       "1 + %1 MOD 3, 'x,y', CONCAT(X'00FF5C27', %1), X'', "
                       "CONCAT('\u00E9\\\\''', %1), CONCAT(%2, %1), '{\"k\": [1, \"\\\\u00e9\"]}'")
                .arg(i, kHostile);
        };
        const QString nulls = QStringLiteral(
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL");
        QStringList statements = {
            "SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'",  // nothing the copy relies on
            "CREATE TABLE by_pk (id INT PRIMARY KEY, " + everyType + ")",
            // A key over several types: hostile text, a fraction of a second, bytes, BIT.
            "CREATE TABLE composite (kt VARCHAR(60), kd DATETIME(6), kb VARBINARY(8), kbit BIT(3), "
            "note TEXT, PRIMARY KEY (kt, kd, kb, kbit))",
            // A unique key with a NULL-able column names nothing; the NOT NULL one does.
            "CREATE TABLE unique_only (maybe INT NULL, u1 VARCHAR(20) NOT NULL, "
            "u2 DOUBLE NOT NULL, note TEXT, UNIQUE KEY nullable (maybe), UNIQUE KEY uk (u1, u2))",
            "CREATE TABLE keyless (" + everyType + ", big LONGTEXT)",
        };
        for (int n = 1; n <= 6; ++n) {
            const QString i = QString::number(n);
            statements << "INSERT INTO by_pk VALUES (" + i + ", " + values(n) + ")"
                       << "INSERT INTO composite VALUES (CONCAT(" + kHostile + ", " + i +
                              " MOD 2), '2024-01-01 00:00:00.000001' + INTERVAL " + i +
                              " SECOND, CONCAT(X'00', " + i + "), b'101', 'n')"
                       << "INSERT INTO unique_only VALUES (IF(" + i + " < 3, NULL, " + i +
                              "), IF(" + i + " MOD 2, 'odd', 'even'), 0.1 * " + i + ", IF(" + i +
                              " MOD 3, 'n', 'nx'))"
                       << "INSERT INTO keyless VALUES (" + values(n) + ", NULL)";
        }
        statements << "INSERT INTO by_pk VALUES (7, " + nulls + ")"
                   << "INSERT INTO keyless VALUES (" + nulls + ", NULL)"
                   << "INSERT INTO keyless SELECT * FROM keyless LIMIT 2"  // equal rows
                   << "INSERT INTO keyless (tx, big) VALUES ('long', REPEAT('w', 70000))";
        TestServer::exec(statements, database_);
        connection_.open(fs::BuildConnectionString(TestServer::adminProfile(database_)));
    }

    // Every table of the database searched; selections that take rows of each table.
    void allTablesStatementsReturnTheHitsRows_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("criterion");
        QTest::addColumn<QString>("userText");
        QTest::addColumn<bool>("compressed");
        const int everything = int(Criterion::NotContainingUserText);
        QTest::newRow("every hit") << 0 << 1 << everything << QString("\u2603") << false;
        QTest::newRow("every 7th") << 3 << 7 << everything << QString("\u2603") << false;
        QTest::newRow("every 23rd") << 1 << 23 << everything << QString("\u2603") << false;
        // Narrowed: the server leaves out what cannot hold the text; over a compressed link it
        // sends a key's values only for the records that may hit.
        const int containing = int(Criterion::ContainingUserText);
        QTest::newRow("containing") << 0 << 2 << containing << QString("x") << false;
        QTest::newRow("containing, compressed") << 0 << 2 << containing << QString("x") << true;
        QTest::newRow("letters") << 1 << 2 << int(Criterion::ContainingLetters) << QString()
                                 << true;
        QTest::newRow("null") << 0 << 2 << int(Criterion::ContainingNull) << QString() << true;
    }
    void allTablesStatementsReturnTheHitsRows() {
        QFETCH(int, first);
        QFETCH(int, step);
        QFETCH(int, criterion);
        QFETCH(QString, userText);
        QFETCH(bool, compressed);
        const fs::test::OptionHome options(compressed ? "[client]\ncompress\n" : "");
        const QStringList tables = {"by_pk", "composite", "unique_only", "keyless"};
        fs::SearchRequest request;
        request.tables = tables;
        Found found;
        search(found, request, DisplayMode::ExactCells, first, step, Criterion(criterion),
               userText);
        QHash<QString, Rows> expected;
        QHash<QString, Rows> table;
        for (const QString& name : tables) {
            table[name] = readRows(connection_, "select * from `" + name + '`');
        }
        bool longRowSelected = false;
        for (qsizetype row : found.selected) {
            const QString name = found.hits.cell(row, 1);
            const QStringList values = table[name].at(found.hits.cell(row, 2).toInt() - 1);
            if (values.contains(u'=' + QString(70000, u'w'))) {
                longRowSelected = true;  // too long to be named
            } else {
                expected[name] << values;
            }
        }
        const QString text = fs::selectStatements(found.hits.hits(), found.selected);
        QStringList comments;
        const QHash<QString, Rows> returned = runStatements(text, &comments);
        for (const char* name : {"by_pk", "composite", "unique_only"}) {
            QCOMPARE(sorted(returned.value(name)), distinct(expected.value(name)));
        }
        // Matched by value: the selected rows and every row equal to one of them.
        const Rows keyless = distinct(expected.value("keyless"));
        QCOMPARE(distinct(returned.value("keyless")), keyless);
        const auto equalRows =
            std::count_if(table["keyless"].begin(), table["keyless"].end(),
                          [&](const QStringList& r) { return keyless.contains(r); });
        QCOMPARE(returned.value("keyless").size(), equalRows);
        QCOMPARE(text.contains("WHERE (`kt`, `kd`, `kb`, `kbit`) IN (("),
                 !expected.value("composite").isEmpty());
        QVERIFY(!keyless.isEmpty() == text.contains("`keyless` has no key"));
        QCOMPARE(comments.filter("left out").size(), longRowSelected ? 1 : 0);
        if (step == 1) {
            QVERIFY(text.contains("SELECT * FROM `by_pk` WHERE `id` IN (1, 2, 3, 4, 5, 6, 7);"));
            QVERIFY(text.contains("WHERE (`u1`, `u2`) IN (('even', 0.2), "));
        }
    }

    // One table: the key is read as well where that keeps the order of the rows (InnoDB keeps
    // the primary key in every index), and not where an index that covers the searched fields
    // lacks it; the hits are those of the plain statement either way, row for row.
    void oneTableKeepsItsRowNumbers_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("display");
        QTest::addColumn<bool>("byKey");
        // The index on `a` alone covers the search: its order is not the key's.
        const QString covered = "PRIMARY KEY (id), KEY a (a)";
        QTest::newRow("InnoDB cells")
            << "InnoDB" << covered << int(DisplayMode::ExactCells) << true;
        QTest::newRow("InnoDB rows") << "InnoDB" << covered << int(DisplayMode::EntireRow) << true;
        QTest::newRow("MyISAM cells")
            << "MyISAM" << covered << int(DisplayMode::ExactCells) << false;
        QTest::newRow("Aria rows") << "Aria" << covered << int(DisplayMode::EntireRow) << false;
        // No key and no index: every column is read, to match on.
        QTest::newRow("no key") << "InnoDB"
                                << "" << int(DisplayMode::ExactCells) << false;
    }
    void oneTableKeepsItsRowNumbers() {
        QFETCH(QString, engine);
        QFETCH(QString, keys);
        QFETCH(int, display);
        QFETCH(bool, byKey);
        const QString name = QString(QTest::currentDataTag()).replace(' ', '_');
        TestServer::exec({"CREATE TABLE " + name + " (id INT NOT NULL, a VARCHAR(10), b INT" +
                              (keys.isEmpty() ? "" : ", " + keys) + ") ENGINE=" + engine,
                          "INSERT INTO " + name +
                              " SELECT seq, CONCAT(CHAR(122 - seq MOD 26), seq), seq "
                              "FROM seq_1_to_60"},
                         database_);
        fs::SearchRequest request;
        request.allTables = false;
        request.table = name;
        request.fields = {"a"};
        Found found;
        search(found, request, DisplayMode(display), 2, 5);
        // The plain statement's order, value for value (each `a` is unique).
        const Rows plain = readRows(connection_, "select a from " + name);
        QCOMPARE(found.hits.rowTotal(), qsizetype(plain.size()));
        for (qsizetype row = 0; row < found.hits.rowTotal(); ++row) {
            QCOMPARE(u'=' + found.hits.cell(row, 0), plain[row].front());
        }
        Rows expected;
        for (qsizetype row : found.selected) {
            expected << readRows(connection_, "select * from " + name + " where a = '" +
                                                  found.hits.cell(row, 0) + '\'');
        }
        const QString text = fs::selectStatements(found.hits.hits(), found.selected);
        QStringList comments;
        QCOMPARE(sorted(runStatements(text, &comments).value(name)), sorted(expected));
        QCOMPARE(text.contains("WHERE `id` IN ("), byKey);
        QCOMPARE(comments.size(), byKey ? 0 : 1);
        QCOMPARE(text.contains("`b` <=> "), keys.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RowSelectTest)
#include "test_row_select.moc"
