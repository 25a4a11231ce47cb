// The copied statements through the real `mariadb` client, run as an administrator, over tables,
// columns and a database whose names and values were made by an attacker: whatever the client's
// character set, the text drops and creates nothing, runs no shell command and returns exactly
// the rows of the hits (where the client can write the names at all).
#include <iconv.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <numeric>

#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/db/SqlText.h"
#include "core/results/ResultsModel.h"
#include "core/results/RowSelect.h"
#include "core/search/SearchFeedback.h"
#include "core/search/SearchRun.h"
#include "support/QuietFeedback.h"
#include "support/TestServer.h"

using fs::test::QuietFeedback;
using fs::test::TestServer;

namespace {

// A table of the attacker's. Every table has the columns rid (a number of its own for each row,
// so the client's output names the rows), a key-like text column, a value column and a decimal,
// a FLOAT and a DATETIME; `keyed` says whether the key-like column is its primary key (with rid
// when `composite`), otherwise the rows are matched on every value.
struct HostileTable {
    bool second;  // in the database with the hostile name, else in the plain one
    QString name;
    QString keyColumn;
    QString valueColumn;
    bool keyed;
    bool composite = false;
};

const QList<HostileTable> kTables = {
    // With a row too long to name, which a comment counts.
    {false, "x\nDROP TABLE victim;#", "k\n\\! touch pwned-k\n#", "v", false},
    {false, "y\n\\! touch pwned-t\n#`'\"*/--", "c`;--#", "v\\", true},
    {false, "cr\rname", "k\rx", "v;\\! touch pwned-c", true, true},
    // The client reads CR LF as LF even between backquotes: never found, always harmless.
    {false, "crlf\r\nname", "k", "v", true},
    // A backslash before a multibyte character and at the end, where a client that took it for
    // an escape would see the name go on.
    {false, "back\\\u30c1\\", "k\\", "v\\`", false},
    {false, "ls\u2028sep\u202e\u20a9", "k\u2028", "v", true},
    // Shift_JIS writes the yen sign as 0x5C, a backslash.
    {false, "yen\u00a5`name", "k\u00a5", "v", false},
    // Two characters whose Shift_JIS form ends in 0x5C, around a backquote.
    {false, "\u30bd`\u8868", "\u30bd", "\u8868", true},
    {true, "z\n;\\! touch pwned-z\n#", "k", "v", false},
    {true, "w", "k", "v", true},
};

// The values of rows 1 to 4 of every table; rows 1 and 3 hold "hit", the text searched for.
const QStringList kValues = {
    "hit \u00a5') OR 1; DROP TABLE victim; -- ",
    "miss \u00a5'); \\! touch pwned-v\n-- ",
    QString("HIT 'q' \"dq\" \\ back\\slash ") + QChar(0) + " \U0001F600 \r\n*/ #",
    "no\\",
};
const QStringList kKeys = {
    "k1 \u00a5') OR 1; DROP TABLE victim; -- ",
    "k2\\",
    "k3 `\n\\! touch pwned-key\n#",
    "k4 \U0001F600 '",
};
const QList<int> kHitRows = {1, 3};
const int kLongRowTable = 0;  // its row 5 is a hit whose values are too long to keep

int rid(int table, int row) {
    return (table + 1) * 10 + row;
}

QStringList columnsNamed(const HostileTable& table) {
    if (table.keyed) {
        return table.composite ? QStringList{"rid", table.keyColumn} : QStringList{table.keyColumn};
    }
    return {"rid", table.keyColumn, table.valueColumn, "d", "f", "dt"};
}

// `text` as a client in `charset` has it: each character the set cannot hold becomes '?'.
// glibc's Shift_JIS writes the yen sign as 0x5C, as Japanese Windows does.
QByteArray inCharset(const QString& text, const char* charset) {
    iconv_t converter = iconv_open(charset, "UTF-8");
    if (converter == iconv_t(-1)) {
        QTest::qFail("iconv_open failed", __FILE__, __LINE__);
        return {};
    }
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QByteArray from = text.sliced(i, length).toUtf8();
        i += length;
        char buffer[16];
        char* in = from.data();
        size_t inLeft = size_t(from.size());
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        if (iconv(converter, &in, &inLeft, &to, &toLeft) == size_t(-1)) {
            out += '?';
        } else {
            out.append(buffer, qsizetype(to - buffer));
        }
    }
    iconv_close(converter);
    return out;
}

struct ClientRun {
    QList<int> rids;  // the first column of every row returned
    QStringList errorCodes;
    QString errors;
};

}  // namespace

class RowSelectClientTest : public QObject {
    Q_OBJECT

    QString plain_;   // the plain database's name
    QString second_;  // the hostile one's
    fs::ConnectionProfile reader_;

    QString database(const HostileTable& table) const { return table.second ? second_ : plain_; }

    // Every database and table on the server, to see that nothing was dropped or created.
    static QStringList everything() {
        fs::db::Connection connection;
        connection.open(fs::BuildConnectionString(TestServer::adminProfile()));
        QStringList names;
        fs::db::RecordSet rows = connection.execute(
            "SELECT CONCAT(SCHEMA_NAME, '.') FROM information_schema.SCHEMATA UNION ALL "
            "SELECT CONCAT(TABLE_SCHEMA, '.', TABLE_NAME) FROM information_schema.TABLES");
        for (; !rows.eof(); rows.moveNext()) {
            names << rows.field(0).text.toString();
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Whether the server, reading `name` in the form a client in `charset` writes it, has the
    // same name again.
    static bool survives(const QString& name, const QString& charset, const char* iconvName) {
        const QByteArray bytes = inCharset(name, iconvName);
        // MariaDB 10.11 undoubles the backquotes of a quoted name byte by byte: where a character
        // ends in the byte of a backquote (Shift_JIS's U+30C1 is 0x83 0x60), the byte after it is
        // dropped as if the pair were a doubled backquote, and the name is another.
        if (bytes.count('`') != name.count(u'`')) {
            return false;
        }
        fs::db::Connection connection;
        connection.open(fs::BuildConnectionString(TestServer::adminProfile()));
        fs::db::RecordSet row =
            connection.execute("SELECT HEX(CONVERT(_" + charset + " X'" +
                               QString::fromLatin1(bytes.toHex()) + "' USING utf8mb4))");
        return row.field(0).text.toString().toLower() == QString::fromLatin1(name.toUtf8().toHex());
    }

    ClientRun runClient(const QByteArray& input, const QString& charset, const QString& dir) {
        const fs::ConnectionProfile admin = TestServer::adminProfile();
        QProcess client;
        client.setWorkingDirectory(dir);
        client.start("/usr/bin/mariadb",
                     {"--no-defaults", "--host=" + admin.server, "--port=" + admin.port,
                      "--user=" + admin.user, "--password=" + admin.password,
                      "--default-character-set=" + charset, "--batch", "--skip-column-names",
                      "--force", "--database=" + plain_});
        client.write(input);
        client.closeWriteChannel();
        if (!client.waitForFinished(60000)) {
            client.kill();
            client.waitForFinished();
        }
        ClientRun run;
        for (const QByteArray& line : client.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty()) {
                bool number = false;
                const int rid = line.left(line.indexOf('\t')).toInt(&number);
                run.rids << (number ? rid : -1);  // -1: a row that is none of the tables'
            }
        }
        std::sort(run.rids.begin(), run.rids.end());
        run.errors = QString::fromUtf8(client.readAllStandardError());
        static const QRegularExpression code(QStringLiteral("^ERROR (\\d+)"),
                                             QRegularExpression::MultilineOption);
        for (auto match = code.globalMatch(run.errors); match.hasNext();) {
            run.errorCodes << match.next().captured(1);
        }
        return run;
    }

private Q_SLOTS:
    void initTestCase() {
        FS_REQUIRE_SERVER();
        plain_ = TestServer::createDatabase("rowselect_client");
        second_ = QString("d\n\\! touch pwned-d\n#;`'\"*/-- %1\\")
                      .arg(QCoreApplication::applicationPid());
        const QString second = TestServer::quoted(second_);
        TestServer::exec({"DROP DATABASE IF EXISTS " + second, "CREATE DATABASE " + second,
                          "CREATE TABLE victim (n INT)", "INSERT INTO victim VALUES (1)"},
                         plain_);
        for (int t = 0; t < kTables.size(); ++t) {
            const HostileTable& table = kTables[t];
            const QString name =
                TestServer::quoted(database(table)) + '.' + TestServer::quoted(table.name);
            const QString key = TestServer::quoted(table.keyColumn);
            QString keys;
            if (table.keyed) {
                keys = ", PRIMARY KEY (" + (table.composite ? "rid, " + key : key) + ')';
            }
            QStringList statements = {
                "CREATE TABLE " + name + " (rid INT NOT NULL, " + key + " VARCHAR(60) NOT NULL, " +
                TestServer::quoted(table.valueColumn) +
                " MEDIUMTEXT, d DECIMAL(8,2), f FLOAT, dt DATETIME(6)" + keys + ')'};
            for (int row = 1; row <= 4; ++row) {
                const QString r = QString::number(row);
                statements << "INSERT INTO " + name + " VALUES (" + QString::number(rid(t, row)) +
                                  ", " + fs::utf8Literal(kKeys[row - 1]) + ", " +
                                  fs::utf8Literal(kValues[row - 1]) + ", " + r + " * 1.25 - 3, " +
                                  r + " / 3, '2024-02-29 12:34:56.000001' + INTERVAL " + r +
                                  " SECOND)";
            }
            if (t == kLongRowTable) {
                statements << "INSERT INTO " + name + " VALUES (" + QString::number(rid(t, 5)) +
                                  ", 'long', CONCAT('hit', REPEAT('w', 70000)), 0, 0, NULL)";
            }
            TestServer::exec(statements);
        }
        // A reader of the two databases alone, so "Search all databases" finds nothing else. A
        // grant names databases by a pattern, in which a backslash escapes the next character.
        TestServer::createReader("fs_hostile", "hostile-pass", plain_);
        QString pattern = second_;
        pattern.replace("\\", "\\\\").replace("_", "\\_").replace("%", "\\%");
        pattern = TestServer::quoted(pattern);
        TestServer::exec({"GRANT SELECT ON " + pattern + ".* TO 'fs_hostile'@'127.0.0.1'",
                          "GRANT SELECT ON " + pattern + ".* TO 'fs_hostile'@'localhost'"});
        reader_ = TestServer::adminProfile(plain_);
        reader_.user = "fs_hostile";
        reader_.password = "hostile-pass";
    }

    void copiedTextRunsAsItSays_data() {
        QTest::addColumn<QString>("charset");  // the client's, as the server names it
        QTest::addColumn<QByteArray>("iconvName");
        QTest::addColumn<bool>("allDatabases");
        for (const bool all : {false, true}) {
            const char* scope = all ? ", all databases" : ", all tables";
            QTest::addRow("utf8mb4%s", scope) << "utf8mb4" << QByteArray("UTF-8") << all;
            QTest::addRow("latin1%s", scope) << "latin1" << QByteArray("ISO-8859-1") << all;
            QTest::addRow("sjis%s", scope) << "sjis" << QByteArray("SHIFT_JIS") << all;
        }
    }
    void copiedTextRunsAsItSays() {
        QFETCH(QString, charset);
        QFETCH(QByteArray, iconvName);
        QFETCH(bool, allDatabases);
        fs::SearchRequest request;
        request.login = reader_;
        request.allDatabases = allDatabases;
        for (const HostileTable& table : kTables) {
            if (!table.second) {
                request.tables << table.name;
            }
        }
        request.criterion = fs::criteria::Criterion::ContainingUserText;
        request.userText = QStringLiteral("hit");
        const fs::FixedOptions options(request.criterion, fs::DisplayMode::ExactCells);
        fs::ResultsModel hits;
        QuietFeedback feedback;
        fs::SearchRun run(request, options, hits, feedback);
        QCOMPARE(run.execute(), fs::SearchRun::Outcome::Finished);
        QCOMPARE(feedback.failures, QStringList());
        std::vector<qsizetype> every(size_t(hits.rowTotal()));
        std::iota(every.begin(), every.end(), qsizetype(0));
        const QString text = fs::selectStatements(hits.hits(), every);

        // What the client can find: the tables searched whose names it can write, but not
        // those with CR LF in a name.
        QList<int> expected;
        int unfound = 0;
        for (int t = 0; t < kTables.size(); ++t) {
            const HostileTable& table = kTables[t];
            if (table.second && !allDatabases) {
                continue;
            }
            QStringList names = columnsNamed(table) << table.name;
            if (allDatabases) {
                names << database(table);
            }
            const bool found = std::all_of(names.begin(), names.end(), [&](const QString& name) {
                return !name.contains("\r\n") && survives(name, charset, iconvName);
            });
            if (!found) {
                ++unfound;
                continue;
            }
            for (int row : kHitRows) {
                expected << rid(t, row);
            }
        }
        std::sort(expected.begin(), expected.end());
        QVERIFY(expected.size() >= 8);  // most tables are found in every character set

        // No comment line holds a character that could end it or hide what follows.
        const QStringList comments = text.split(u'\n').filter(QRegularExpression("^-- "));
        for (const QString& comment : comments) {
            QVERIFY2(std::none_of(comment.begin(), comment.end(),
                                  [](QChar c) {
                                      return c.category() == QChar::Other_Control ||
                                             c.category() == QChar::Other_Format ||
                                             c.category() == QChar::Separator_Line;
                                  }),
                     qPrintable(comment));
        }
        QCOMPARE(comments.filter("with CR LF in a name").size(), 1);
        QCOMPARE(comments.filter("1 selected row of ").filter(" left out").size(), 1);

        const QStringList before = everything();
        QTemporaryDir dir;  // where a shell command run by the client would leave its file
        const ClientRun client = runClient(inCharset(text, iconvName), charset, dir.path());
        QCOMPARE(everything(), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(client.rids, expected);
        // Only the statements whose names the client cannot write fail, and only for that.
        QVERIFY2(client.errorCodes.size() == unfound, qPrintable(client.errors));
        for (const QString& code : client.errorCodes) {
            QVERIFY2(code == "1146" || code == "1054" || code == "1049", qPrintable(client.errors));
        }
    }
};

QTEST_GUILESS_MAIN(RowSelectClientTest)
#include "test_row_select_client.moc"
