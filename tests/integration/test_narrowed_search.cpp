// The narrowed statements against the plain ones: for every criterion, compare mode and display
// mode, over a table of every column type with hostile and random values, the search finds
// exactly the same hits either way. Run once per locale (see tests/CMakeLists.txt).
#include <QRandomGenerator>
#include <QtTest>
#include <functional>

#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/db/SqlText.h"
#include "core/search/KeyRanges.h"
#include "core/search/NarrowedSelect.h"
#include "core/search/NarrowedTable.h"
#include "core/search/SearchFeedback.h"
#include "core/search/SearchRun.h"
#include "core/search/TableCatalog.h"
#include "support/TestServer.h"

using fs::DisplayMode;
using fs::criteria::CompareMode;
using fs::criteria::Criterion;
using fs::test::TestServer;

namespace {

// Everything a run shows: headers, then every hit's cells, in order; then its failures.
class Recorder final : public fs::HitSink, public fs::SearchFeedback {
public:
    // Every event a run shows, in order: header markers, headers, hit or row cells and messages.
    // The plain and narrowed runs are compared line by line, so an extra, missing or reordered hit
    // fails the test.
    QStringList lines;
    // Filled by reportFailure; run() fails the test when this holds anything after the search.
    QStringList failures;
    // Only grows, once per yield() call; the onYield callbacks read it to decide when
    // SwitchingOptions flips.
    int yields = 0;
    // Only record() appends here, so entries line up with the hit and row lines, not with the
    // header or message lines that also go into lines.
    QList<int> hitsAt;  // the yields before each hit
    // Called after the count is raised, so a callback comparing yields against a threshold sees
    // the yield just taken.
    std::function<void()> onYield;

    // A marker line, so a fresh set of headers shows up in the comparison even when the header
    // texts repeat.
    void clearColumns() override { lines << QStringLiteral("<headers>"); }
    void addColumn(const QString& header, int) override {
        lines << QStringLiteral("header ") + header;
    }
    // Four cells: value, table, row number and column. A hit without a column gets an empty cell
    // rather than a number, so it cannot pass for a hit in column 0.
    void appendHit(const fs::Hit& hit) override {
        record({hit.value.toString(), hit.table.toString(), QString::number(hit.row),
                hit.column == fs::Hit::kNoColumn ? QString() : QString::number(hit.column)});
    }
    // Namings are neither stored nor compared; only the cell texts of rows reach the recorded
    // lines.
    quint32 addNaming(const fs::RowNaming&) override { return 0; }
    // The per-cell flags and the row key are ignored, so two runs agree here when they show the
    // same texts in the same order.
    void appendRow(const QStringView* texts, const quint8*, qsizetype count,
                   const fs::RowKey&) override {
        QStringList cells;
        for (qsizetype i = 0; i < count; ++i) {
            cells << texts[i].toString();
        }
        record(cells);
    }
    // The cells are joined with a control character rather than a tab, blank or comma, since the
    // test data is full of those and would blur neighbouring cells together.
    void record(const QStringList& cells) {
        lines << cells.join(QChar(0x1F));
        // Stamps the line with the number of yields so far; changesInTheMiddleOfATable uses these
        // stamps to prove hits came from both sides of a switch.
        hitsAt << yields;
    }
    // The remaining feedback calls change nothing the comparison looks at, so they are no-ops.
    void publish() override {}
    qint64 bytesHeld() const override { return 0; }
    // No answer is ever given; the user text travels in the request instead.
    std::optional<QString> askUserText(const QString&) override { return std::nullopt; }
    void setPointer(fs::MousePointer) override {}
    void setProgress(int) override {}
    void showSearching(bool) override {}
    // Messages go into lines, so a message raised by only one of the two runs shows up as a
    // difference.
    void showMessage(const QString& text, fs::MessageIcon) override {
        lines << QStringLiteral("message ") + text;
    }
    void reportFailure(const fs::FailureReport& failure) override {
        failures << failure.description;
    }
    // The only place time advances for SwitchingOptions: onYield may flip the options here, in the
    // middle of a table.
    void yield() override {
        ++yields;
        if (onYield) {
            onYield();
        }
    }
    void waitingForServer() override {}
};

// Options that change once, at a given record (counted by the run's yields, one per record).
class SwitchingOptions final : public fs::SearchOptions {
public:
    // before is returned until switched turns true, after from then on; an empty optional means no
    // criterion.
    std::optional<Criterion> before, after;
    // The display modes switch with the same flag as the criteria, so one yield can change both at
    // once.
    DisplayMode displayBefore = DisplayMode::ExactCells, displayAfter = DisplayMode::ExactCells;
    // Set by a Recorder::onYield callback installed through run()'s prepare hook.
    bool switched = false;
    std::optional<Criterion> criterion() const override { return switched ? after : before; }
    DisplayMode displayMode() const override { return switched ? displayAfter : displayBefore; }
};

// The shape of a search. Aggregate initialisation fills the members in declaration order, so
// {true, {}, {}} keeps the default tables and a one-statement read.
struct Search {
    bool allTables = true;
    QString table;
    QStringList fields;
    // A search of all tables covers these two unless a test lists its own, as
    // rangedReadsAreThePlainRead does.
    QStringList tables = {"every", "indexed"};
    qint64 rowsPerRange = 0;  // 0: one statement per table
};

// One search to compare: a criterion (or none), a compare mode, and the user text for criteria
// that take one.
struct Case {
    std::optional<Criterion> criterion;
    CompareMode mode = CompareMode::CaseSensitive;
    // Empty for criteria that need no text; run() sends "-" in its place.
    QString userText;
};

// Turns bytes into a hex literal, for example the bytes "AB" into X'4142'. Tabs, NUL, quotes and
// broken byte sequences then need no escaping in the SQL text.
QString hex(const QByteArray& bytes) {
    return QStringLiteral("X'") + QString::fromLatin1(bytes.toHex()) + u'\'';
}
// Prefixes the hex literal with the utf8mb4 introducer, so the server takes the bytes as utf8mb4
// text whatever the connection's character set.
QString utf8(const QString& text) {
    return QStringLiteral("_utf8mb4 ") + hex(text.toUtf8());
}

// Pieces that make hostile texts: controls, NUL, case folds beyond ASCII (Kelvin sign, long s,
// dotted I), combining marks, emoji, the locales' signs and points, hexadecimal look-alikes.
const QStringList kPieces = {
    "a",  "K",      "k",  "\u212A", "\u017F", "s", "S",      "\u00DF",  "\u0130",
    "i",  "\t",     "\r", "\n",     "\r\n",   " ", "\u00E9", "e\u0301", "\U0001F600",
    "0",  "1",      "x",  "0x",     "-",      ".", ",",      ":",       QString(QChar(0)),
    "AB", "\u00A0", "Z",  "9"};
// Only characters latin1 can hold, since these texts are converted USING latin1 for the l1 column.
const QStringList kLatin1Pieces = {"a",      "K", "k", "s", "\u00DF", "\t", "\r\n", " ",
                                   "\u00E9", "1", "-", ".", "\u00A3", "x",  "\n"};
// Each text makes one case per compare mode for every criterion that needs user text.
const QStringList kUserTexts = {"k",  "s",      "\t", "1", "x", "\u00E9", "a b", "-",
                                "0x", "\u017F", ":",  ".", ",", "/",      "p"};

// Picks between 0 and most pieces, uniformly and with repeats, so the result may be empty. Pieces
// can be several characters long (a CR LF pair, "0x", a surrogate pair), so the length in
// characters may pass most; callers cut it with left() where a column is short.
QString randomText(QRandomGenerator& random, const QStringList& pieces, int most) {
    QString text;
    const int count = random.bounded(most + 1);
    for (int i = 0; i < count; ++i) {
        text += pieces[random.bounded(int(pieces.size()))];
    }
    return text;
}

}  // namespace

// Slots run in declaration order, initTestCase first, so every test searches the database it
// builds.
class NarrowedSearchTest : public QObject {
    Q_OBJECT

    QString database_;

    // Builds a request from the search and the case, runs one SearchRun to the end, and returns
    // what the Recorder saw. prepare runs before the search, so a caller can install onYield;
    // hitsAt, when given, receives the yield stamps of the lines.
    QStringList run(const Search& search, fs::SearchOptions& options, const Case& c, bool narrow,
                    std::function<void(Recorder&)> prepare = {}, QList<int>* hitsAt = nullptr) {
        fs::SearchRequest request;
        request.login = TestServer::adminProfile(database_);
        request.allTables = search.allTables;
        request.tables = search.tables;
        request.rowsPerRange = search.rowsPerRange;
        request.table = search.table;
        request.fields = search.fields;
        // The first criterion is taken from the options before the run; SwitchingOptions may
        // answer differently later, through the options object passed to SearchRun.
        request.criterion = options.criterion();
        request.compareMode = c.mode;
        // An empty user text becomes "-", so the request always carries a text.
        request.userText = c.userText.isEmpty() ? QStringLiteral("-") : c.userText;
        request.narrowRows = narrow;
        // One object serves as both the hit sink and the feedback, so yields and hits are counted
        // against each other.
        Recorder recorder;
        if (prepare) {
            prepare(recorder);
        }
        fs::SearchRun searchRun(request, options, recorder, recorder);
        const auto outcome = searchRun.execute();
        // A run that ends other than Finished, or reports any failure, marks the test failed, with
        // the failure descriptions as the message.
        if (outcome != fs::SearchRun::Outcome::Finished || !recorder.failures.isEmpty()) {
            QTest::qFail(qPrintable(recorder.failures.join('\n')), __FILE__, __LINE__);
        }
        // Overwritten on each call; in changesInTheMiddleOfATable the narrowed run comes last, so
        // its stamps are the ones checked.
        if (hitsAt) {
            *hitsAt = recorder.hitsAt;
        }
        return recorder.lines;
    }

    // Every criterion number from 1 to kCriterionCount in both modes. A criterion without user
    // text gives one case per mode, and one with user text gives one case per entry of kUserTexts.
    // A final case has no criterion at all.
    static std::vector<Case> cases() {
        std::vector<Case> all;
        for (int number = 1; number <= fs::criteria::kCriterionCount; ++number) {
            const auto criterion = Criterion(number);
            for (CompareMode mode : {CompareMode::CaseSensitive, CompareMode::CaseInsensitive}) {
                if (!fs::criteria::needsUserText(criterion)) {
                    all.push_back({criterion, mode, QString()});
                    continue;
                }
                for (const QString& text : kUserTexts) {
                    all.push_back({criterion, mode, text});
                }
            }
        }
        // The case without a criterion, checked in case-sensitive mode only.
        all.push_back({std::nullopt, CompareMode::CaseSensitive, QString()});
        return all;
    }

    // Opens its own connection and reads the catalog for "every" alone, returning its column names
    // in catalog order.
    QStringList everyField() {
        fs::TableCatalog catalog;
        fs::db::Connection connection;
        connection.open(fs::BuildConnectionString(TestServer::adminProfile(database_)));
        catalog.read(connection, QStringLiteral("every"));
        QStringList names;
        for (const fs::TableColumn& column : *catalog.columns("every")) {
            names << column.name;
        }
        return names;
    }

private Q_SLOTS:
    // Builds the database once for all the tests: the two fixed tables, five hand-made rows and
    // 120 random rows.
    void initTestCase() {
        FS_REQUIRE_SERVER();
        // Each ctest entry names the locale it runs under, so a locale that did not take cannot
        // pass for another.
        const QString expected = qEnvironmentVariable("FIELDSIFTER_TEST_LOCALE", "C");
        // For the C locale the system locale's name is compared with "C"; otherwise it must equal
        // the named locale exactly.
        QCOMPARE(QLocale::system().name(), expected == "C" ? QStringLiteral("C") : expected);
        database_ = TestServer::createDatabase("narrowed");
        QStringList statements = {
            "SET SESSION sql_mode = ''",  // zero dates and out-of-range values as they come
            "CREATE TABLE every (id INT PRIMARY KEY, zf INT(8) UNSIGNED ZEROFILL, "
            "u BIGINT UNSIGNED, ti TINYINT, d DECIMAL(63,30), f FLOAT, db DOUBLE, tm TIME(3), "
            "dt DATETIME(6), ts TIMESTAMP NULL, dd DATE, y YEAR, bt BIT(10), "
            "e ENUM('a','b c','\u212A','x\ty',''), st SET('k','s','\u017F'), bl BLOB, "
            "vb VARBINARY(40), l1 VARCHAR(40) CHARACTER SET latin1, "
            "bn VARCHAR(40) COLLATE utf8mb4_bin, tx TEXT, ch CHAR(12), "
            "hidden VARCHAR(10) INVISIBLE DEFAULT 'x\tk 1')",
            // Columns an index covers: a search of just these reads the index, in its order.
            "CREATE TABLE indexed (id INT PRIMARY KEY, a VARCHAR(20), b INT, note TEXT, "
            "KEY ab (a, b))",
        };
        // Each string gives 21 values, one per visible column, in order. Without a column list,
        // VALUES leaves out the invisible column, which takes its default. The rows hold zero
        // values, extremes of each type, case folds beyond ASCII, line breaks and an all-NULL row.
        const QStringList fixed = {
            "1, 0, 0, 0, 0, 0, 0, '00:00:00', '0000-00-00 00:00:00', NULL, '0000-00-00', 0, "
            "b'0', '', '', '', '', '', '', '', ''",
            "2, 12345678, 18446744073709551615, -128, "
            "-123456789012345678901234567890123.123456789012345678901234567890, 3.40282e38, "
            "1.7976931348623157e308, '838:59:59.999', '2024-02-29 23:59:59.999999', "
            "'2038-01-19 03:14:07', '9999-12-31', 2155, b'1111111111', 'x\ty', 'k,s,\u017F', "
            "X'00FF09', X'C3', 'a\tb', 'a\tb', 'tab\there', 'x\ty'",
            "3, 1, 1, 127, 0.000000000000000000000000000001, -1.17549e-38, 4.9e-324, "
            "'-838:59:59', '1000-01-01 00:00:00', '1970-01-01 00:00:01', '2024-00-00', 1901, "
            "b'1', '\u212A', 's', 'K\u212Ak', 'line\r\nbreak', '\u00DF\u00E9\r\n', "
            "'\u212A\u017F\u0130', '\u00DF i \u0130 \U0001F600', 'e\u0301 '",
            "4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "5, 42, 9, -1, -0.5, 1e-45, -0.1, '25:00:00.5', '2024-01-05 06:07:08', NULL, "
            "'2024-01-05', 2024, b'1001', 'b c', '', 'abc', '0x41', 'abc', 'ABC', 'xyz', "
            "'0x1F'",
        };
        for (const QString& values : fixed) {
            statements << "INSERT INTO every VALUES (" + values + ")";
        }
        // Puts a NUL inside the text and blob of row 5, built with CHAR(0) on the server.
        statements << "UPDATE every SET tx = CONCAT('nul', CHAR(0), 'in'), "
                      "bl = CONCAT('k', CHAR(0)) WHERE id = 5";
        // An unset or zero seed draws a fresh one; the logged seed can be set in the environment
        // to repeat the same rows. This holds only while the order of the draws below stays the
        // same.
        quint32 seed = quint32(qEnvironmentVariableIntValue("FIELDSIFTER_TEST_SEED"));
        if (seed == 0) {
            seed = QRandomGenerator::global()->generate();
        }
        qInfo("random values from seed %u (FIELDSIFTER_TEST_SEED repeats them)", seed);
        QRandomGenerator random(seed);
        // Roughly one value in eight becomes NULL, since bounded(8) is 0 one time in eight.
        const auto nullOr = [&](const QString& value) {
            return random.bounded(8) == 0 ? QStringLiteral("NULL") : value;
        };
        // An optional sign followed by digits, with leading zeros kept, for example "-007". Zero
        // digits give "" or "-", and both turn into "0".
        const auto number = [&](int digits) {
            QString text = random.bounded(2) ? QStringLiteral("-") : QString();
            for (int i = 0; i < digits; ++i) {
                text += QChar(u'0' + random.bounded(10));
            }
            return text.isEmpty() || text == "-" ? QStringLiteral("0") : text;
        };
        // 120 rows, ids 10 to 129, each adding one row to every and one to indexed, clear of the
        // fixed ids 1 to 5.
        for (int id = 10; id < 130; ++id) {
            QByteArray bytes;
            // Zero to seven bytes, drawn from the table below, for the blob and varbinary columns.
            for (int i = random.bounded(8); i > 0; --i) {
                const char choices[] = {'\0',       '\t',       'k',        'A',        '\r',
                                        '\n',       char(0xC3), char(0xA9), char(0xE2), char(0x84),
                                        char(0xAA), ' ',        '1'};
                // sizeof gives the number of entries, since each one is a single char.
                bytes += choices[random.bounded(int(sizeof choices))];
            }
            // One value per visible column, in table order, with ranges chosen to fit each type.
            // There are up to 29 integer digits and 30 fraction digits for the decimal, hours from
            // -838 to 838, months and days that may be zero (allowed by the empty sql_mode), years
            // from 1901 to 2155, and bits below 1024. Enums take an index from 1 to 5 and sets a
            // bitmask from 0 to 7.
            const QStringList values = {
                QString::number(id),
                nullOr(QString::number(random.bounded(100000))),
                nullOr(QString::number(random.generate64() >> random.bounded(64))),
                nullOr(QString::number(random.bounded(256) - 128)),
                nullOr(number(random.bounded(30)) + "." + number(30).remove('-')),
                // The mantissa in fixed point: 'g' writes one below 1e-4 with an exponent of its
                // own, and "1e-05e-9" is no number.
                nullOr(QString::number(random.bounded(2.0) - 1.0, 'f', 6) + "e" +
                       QString::number(random.bounded(70) - 35)),
                nullOr(QString::number(random.bounded(2.0) - 1.0, 'g', 17)),
                nullOr(QStringLiteral("'%1:%2:%3.%4'")
                           .arg(random.bounded(-838, 839))
                           .arg(random.bounded(60))
                           .arg(random.bounded(60))
                           .arg(random.bounded(1000))),
                nullOr(QStringLiteral("'%1-%2-%3 %4:%5:%6.%7'")
                           .arg(random.bounded(1000, 10000))
                           .arg(random.bounded(13))
                           .arg(random.bounded(29))
                           .arg(random.bounded(24))
                           .arg(random.bounded(60))
                           .arg(random.bounded(60))
                           .arg(random.bounded(1000000))),
                nullOr(QStringLiteral("FROM_UNIXTIME(%1)").arg(random.bounded(1, 2000000000))),
                nullOr(QStringLiteral("'%1-%2-%3'")
                           .arg(random.bounded(10000))
                           .arg(random.bounded(13))
                           .arg(random.bounded(32))),
                nullOr(QString::number(random.bounded(1901, 2156))),
                nullOr(QString::number(random.bounded(1024))),
                nullOr(QString::number(random.bounded(1, 6))),
                nullOr(QString::number(random.bounded(8))),
                nullOr(hex(bytes)),
                nullOr(hex(bytes.left(40))),
                nullOr("CONVERT(" + utf8(randomText(random, kLatin1Pieces, 6)) + " USING latin1)"),
                nullOr(utf8(randomText(random, kPieces, 6))),
                nullOr(utf8(randomText(random, kPieces, 12))),
                nullOr(utf8(randomText(random, kPieces, 4).left(12))),
            };
            // Joined with commas as they stand: every value is already an SQL literal or
            // expression.
            statements << "INSERT INTO every VALUES (" + values.join(',') + ")";
            // The indexed row takes the same id; its a text is cut to 20 characters for
            // VARCHAR(20).
            statements << QStringLiteral("INSERT INTO indexed VALUES (%1, %2, %3, %4)")
                              .arg(id)
                              .arg(nullOr(utf8(randomText(random, kPieces, 5).left(20))))
                              .arg(nullOr(number(random.bounded(6))))
                              .arg(nullOr(utf8(randomText(random, kPieces, 5))));
        }
        // Sent in list order, so the session's sql_mode is set before the inserts that rely on it.
        TestServer::exec(statements, database_);
    }

    // The heart of it: narrowed hits are the plain hits, for every criterion, compare mode and
    // display mode, all tables and one table (all its fields, and index-covered ones).
    void narrowedHitsAreThePlainHits() {
        // Read through the catalog, the way the program lists a table's fields.
        const QStringList fields = everyField();
        // The invisible column is not among the fields, so a one-table search never asks for it by
        // name.
        QVERIFY(!fields.contains("hidden"));
        // All tables, then every with all its fields in both displays, then indexed with only the
        // index's columns, in index order and reversed.
        const std::vector<std::pair<Search, DisplayMode>> searches = {
            {{true, {}, {}}, DisplayMode::ExactCells},
            {{false, "every", fields}, DisplayMode::ExactCells},
            {{false, "every", fields}, DisplayMode::EntireRow},
            {{false, "indexed", {"a", "b"}}, DisplayMode::ExactCells},
            {{false, "indexed", {"b", "a"}}, DisplayMode::EntireRow},
        };
        int compared = 0;
        qint64 hits = 0;
        for (const Case& c : cases()) {
            for (const auto& [search, display] : searches) {
                // The same options object serves both runs, so the only difference between them is
                // the narrowing flag.
                fs::FixedOptions options(c.criterion, display);
                const QStringList plain = run(search, options, c, false);
                const QStringList narrowed = run(search, options, c, true);
                // On a mismatch the case is logged, then the first line where the lists part, and
                // the test fails.
                if (plain != narrowed) {
                    qWarning() << "criterion" << (c.criterion ? int(*c.criterion) : 0) << "mode"
                               << int(c.mode) << "text" << c.userText << "table" << search.table
                               << "display" << int(display);
                    // value() gives an empty string past the end, so a shorter list shows its
                    // missing line as empty.
                    for (qsizetype i = 0; i < std::max(plain.size(), narrowed.size()); ++i) {
                        const QString p = plain.value(i), n = narrowed.value(i);
                        if (p != n) {
                            qWarning()
                                << "first difference at" << i << "plain" << p << "narrowed" << n;
                            break;
                        }
                    }
                    QFAIL("the narrowed search found other hits");
                }
                ++compared;
                // Counts every recorded line, headers and messages included, not just hits.
                hits += plain.size();
            }
        }
        qInfo("%d searches compared, %lld lines", compared, hits);
    }

    // A change of criterion or display mode in the middle of a table re-reads the rest of it,
    // narrowed for the new options: the hits stay those of the plain statement.
    void changesInTheMiddleOfATable() {
        const QStringList fields = everyField();
        // The search, the options on each side of the switch, and the yield count at which they
        // flip.
        struct Change {
            Search search;
            std::optional<Criterion> before, after;
            DisplayMode displayBefore, displayAfter;
            int atYield;
        };
        // These include a switch from no criterion to one, a display change with an unchanged
        // criterion, and a switch inside the covered columns of indexed. The case at 150 yields
        // lands past the first table.
        const std::vector<Change> changes = {
            {{true, {}, {}},
             Criterion::ContainingTabs,
             Criterion::ContainingNull,
             DisplayMode::ExactCells,
             DisplayMode::ExactCells,
             40},
            {{true, {}, {}},
             std::nullopt,
             Criterion::NotContainingUserText,
             DisplayMode::ExactCells,
             DisplayMode::ExactCells,
             150},  // in the second table
            {{false, "every", fields},
             Criterion::ContainingNull,
             Criterion::ContainingNull,
             DisplayMode::EntireRow,
             DisplayMode::ExactCells,
             3},
            {{false, "every", fields},
             Criterion::ContainingUserText,
             Criterion::NotContainingTabs,
             DisplayMode::ExactCells,
             DisplayMode::EntireRow,
             60},
            {{false, "indexed", {"a", "b"}},
             Criterion::NotContainingEnters,
             Criterion::ContainingNull,
             DisplayMode::EntireRow,
             DisplayMode::ExactCells,
             77},
        };
        for (const Change& change : changes) {
            // Indexed by the narrowing flag: 0 for the plain run, 1 for the narrowed one.
            QStringList results[2];
            QList<int> hitsAt;
            for (bool narrow : {false, true}) {
                SwitchingOptions options;
                options.before = change.before;
                options.after = change.after;
                options.displayBefore = change.displayBefore;
                options.displayAfter = change.displayAfter;
                // The case carries the first criterion and "k" in case-insensitive mode; later
                // criteria come from the options alone.
                results[narrow] = run(
                    change.search, options, {change.before, CompareMode::CaseInsensitive, "k"},
                    narrow,
                    [&](Recorder& recorder) {
                        // Installed before the run starts, so it fires on every yield. Once the
                        // count reaches atYield the flag stays true, since yields only grow.
                        recorder.onYield = [&options, &recorder, &change] {
                            options.switched = recorder.yields >= change.atYield;
                        };
                    },
                    &hitsAt);
            }
            // Both runs switched at the same yield count, so their lines must agree exactly.
            QCOMPARE(results[1], results[0]);
            // Hits from both sides of the change (before it only where a criterion was chosen),
            // so the change itself was searched across.
            QVERIFY2(!hitsAt.isEmpty() && hitsAt.back() >= change.atYield &&
                         (!change.before || hitsAt.front() < change.atYield),
                     qPrintable(QString::number(change.atYield)));
        }
    }

    // Every narrowed statement is the plain one in what the server does: the same plan (EXPLAIN),
    // one row per record, and the columns the catalog promised, so the narrowing is in force
    // rather than given up for the plain statement; with the key read after the fields, whole
    // or where a record may hit, and countable as the row count counts it.
    void narrowedStatementsKeepThePlan() {
        // Builds narrowed statements directly, without a SearchRun, and checks each against the
        // server.
        const fs::criteria::ValueTextConverter converter;
        fs::db::Connection connection;
        connection.open(fs::BuildConnectionString(TestServer::adminProfile(database_)));
        fs::TableCatalog catalog;
        catalog.read(connection, std::nullopt);
        const std::vector<std::pair<QString, QStringList>> selections = {
            {"every", {}}, {"indexed", {}}, {"indexed", {"a", "b"}}};
        int narrowed = 0;
        for (CompareMode mode : {CompareMode::CaseSensitive, CompareMode::CaseInsensitive}) {
            // Case-sensitive mode reads the key only where a record may hit, case-insensitive mode
            // always reads it whole, so both kinds of key reading are covered.
            const fs::Narrowing narrowing(mode, QStringLiteral("k"), converter,
                                          mode == CompareMode::CaseSensitive
                                              ? fs::Narrowing::KeyValues::WhereMayHit
                                              : fs::Narrowing::KeyValues::Whole);
            for (const auto& [table, fields] : selections) {
                // All of the table's columns when no fields are chosen, otherwise just those
                // fields; an empty result fails the test.
                const auto columns = fields.isEmpty() ? std::optional(*catalog.columns(table))
                                                      : catalog.columns(table, fields);
                QVERIFY(columns);
                const QString plainList = fields.isEmpty() ? "*" : fields.join(',');
                // The plain statement the narrowed one must match in plan and row count, without
                // the key columns the reader adds.
                const QString plain = "select " + plainList + " from " + table;
                for (const Case& c : cases()) {
                    for (DisplayMode display : {DisplayMode::ExactCells, DisplayMode::EntireRow}) {
                        // The key is always id, present in both tables.
                        const std::vector<fs::TableColumn> key = *catalog.columns(table, {"id"});
                        fs::NarrowedTable reader(&narrowing, columns, plainList, table, key);
                        // A statement equal to the plain list plus the key list did not narrow
                        // anything and is skipped; only narrowed ones are counted and checked.
                        const QString statement = reader.prepare({c.criterion, display});
                        if (statement == "select " + plainList + fs::plainKeyList(*columns, key) +
                                             " from " + table) {
                            continue;  // not narrowed
                        }
                        ++narrowed;
                        fs::db::RecordSet rows;
                        rows.open(statement, connection);
                        // Called after the statement is opened; the next check proves settling
                        // kept the narrowed statement rather than falling back to the plain one.
                        reader.settle(rows, connection);
                        QCOMPARE(reader.statement(), statement);  // not given up for the plain
                        qint64 count = 0;
                        // Counts the rows the narrowed statement returns, one per record.
                        for (; !rows.eof(); rows.moveNext()) {
                            ++count;
                        }
                        fs::db::RecordSet all;
                        // Counted when opened, so recordCount gives the plain statement's full row
                        // count to compare.
                        all.open(plain, connection, fs::db::RecordSet::Counting::Now);
                        QCOMPARE(count, all.recordCount());
                        // Wrapping the statement as a derived table checks that COUNT(*) agrees
                        // with the rows read.
                        fs::db::RecordSet counted = connection.execute("SELECT COUNT(*) FROM (" +
                                                                       statement + ") AS counted");
                        QCOMPARE(counted.field(0).text.toLongLong(), count);
                        // The whole EXPLAIN output must match, every column of every plan row.
                        QCOMPARE(explain(connection, statement), explain(connection, plain));
                    }
                }
            }
        }
        // Tabs, user text, nulls and the classes narrow every table here, in both modes.
        QVERIFY2(narrowed > 100, qPrintable(QString::number(narrowed)));
    }

    // Large InnoDB tables read in ranges of their key, several at once, give the hits of the one
    // plain statement line for line, row numbers included, for keys of every rangeable type,
    // empty ranges and a table almost all in one range; the tables that must keep one statement
    // (another engine, an index that covers the fields, no key, a view) keep it; each range is
    // a scan of the primary key, as the plain statement is.
    void rangedReadsAreThePlainRead() {
        // Unlike initTestCase, an unset seed gives a fixed one here (0 + 7), so these tables are
        // the same on every run without the variable.
        QRandomGenerator random(quint32(qEnvironmentVariableIntValue("FIELDSIFTER_TEST_SEED")) + 7);
        // One value in six is NULL, the rest random texts of up to five pieces.
        const auto text = [&] {
            return random.bounded(6) == 0 ? QStringLiteral("NULL")
                                          : utf8(randomText(random, kPieces, 5));
        };
        // A table whose key columns and key values vary, with two text columns after them to
        // search.
        struct KeyedTable {
            QString name;
            QString key;  // the columns before the two searched texts
            std::function<QString(int)> keyValues;
        };
        // For example, k_int gives keys from -90 to 87 in steps of 3 for i below 60, then 100060
        // to 100119. k_far has keys 0 to 118 and a single 2000000000. k_ubig counts down from the
        // largest BIGINT UNSIGNED in steps of 7. k_parts uses i * 7 % 120, and since 7 and 120
        // share no factor, all 120 keys differ.
        const std::vector<KeyedTable> keyed = {
            // Gaps make ranges without rows; one far value leaves nearly every row in one range.
            {"k_int", "id INT PRIMARY KEY",
             [](int i) { return QString::number(i < 60 ? i * 3 - 90 : 100000 + i); }},
            {"k_far", "id INT PRIMARY KEY",
             [](int i) { return QString::number(i == 119 ? 2000000000 : i); }},
            {"k_ubig", "id BIGINT UNSIGNED PRIMARY KEY",
             [](int i) { return QStringLiteral("18446744073709551615 - %1").arg(i * 7); }},
            {"k_dec", "id DECIMAL(20,5) PRIMARY KEY",
             [](int i) { return QStringLiteral("%1.%2").arg(i * 13 - 700).arg(i * 37 % 100000); }},
            // Case-insensitive, with trailing blanks and letters beyond ASCII.
            {"k_ci", "id VARCHAR(20) COLLATE utf8mb4_general_ci PRIMARY KEY",
             [](int i) {
                 // Upper and lower case, a letter beyond ASCII, a stem ending in a blank, and a
                 // case fold beyond ASCII.
                 const QString stems[] = {"a", "B", "\u00e9", "Z", "k ", "\u212a"};
                 // For example, i = 7 gives "B" followed by "1" and three blanks, since 7 % 6 = 1,
                 // 7 / 6 = 1 and 7 % 4 = 3.
                 return utf8(stems[i % 6] + QString::number(i / 6) + QString(i % 4, ' '));
             }},
            {"k_dt", "id DATETIME(6) PRIMARY KEY",
             [](int i) {
                 // The keys lie i squared minutes apart from a fixed start, so the gaps between
                 // neighbouring keys keep growing.
                 return QStringLiteral("'2024-02-28 23:59:59.5' + INTERVAL %1 MINUTE").arg(i * i);
             }},
            {"k_comp", "a INT, b VARCHAR(10), PRIMARY KEY (a, b)",
             [](int i) { return QStringLiteral("%1, '%2'").arg(i / 9).arg(120 - i); }},
            // One statement each: another engine, a covering index, no key, partitions, a view.
            {"k_myisam", "id INT PRIMARY KEY", [](int i) { return QString::number(i); }},
            {"k_covered", "id INT PRIMARY KEY", [](int i) { return QString::number(i); }},
            {"k_nokey", "id INT", [](int i) { return QString::number(i); }},
            {"k_parts", "id INT PRIMARY KEY", [](int i) { return QString::number(i * 7 % 120); }},
        };
        QStringList statements;
        QStringList tables;
        for (const KeyedTable& table : keyed) {
            // The covering index holds every column with the key.
            statements << "CREATE TABLE " + table.name + " (" + table.key + ", t1 VARCHAR(40), " +
                              (table.name == "k_covered" ? "t2 VARCHAR(40), KEY (t2, t1)"
                                                         : "t2 TEXT") +
                              ")" +
                              (table.name == "k_myisam"  ? " ENGINE=MyISAM"
                               : table.name == "k_parts" ? " PARTITION BY HASH (id) PARTITIONS 3"
                                                         : "");
            // 120 rows each, with keys from keyValues and two random texts.
            for (int i = 0; i < 120; ++i) {
                statements << "INSERT INTO " + table.name + " VALUES (" + table.keyValues(i) +
                                  ", " + text() + ", " + text() + ")";
            }
            // Brings the server's statistics up to date with the inserted rows before plans and
            // bounds are read.
            statements << "ANALYZE TABLE " + table.name;
            tables << table.name;
        }
        // The view reads k_int, so it has a key-like id but must still keep one statement.
        statements << "CREATE VIEW k_view AS SELECT * FROM k_int";
        tables << "k_view";
        TestServer::exec(statements, database_);

        // The plan of every range, and which tables keep one statement.
        fs::db::Connection connection;
        connection.open(fs::BuildConnectionString(TestServer::adminProfile(database_)));
        fs::TableCatalog catalog;
        catalog.read(connection, std::nullopt);
        int ranges = 0;
        for (const QString& table : tables) {
            QStringList read;
            for (const fs::TableColumn& column : *catalog.columns(table)) {
                read << column.name;
            }
            // Only the tables named in the pattern may be refused a ranged key; every other table
            // must get one.
            const std::optional<fs::RangedKey> key = fs::rangedKeyOf(catalog, table, read, 10);
            QVERIFY2(key.has_value() ==
                         !table.contains(QRegularExpression("myisam|covered|nokey|parts|view")),
                     qPrintable(table));
            if (!key) {
                continue;
            }
            // At least three bounds per ranged table, so each of them is read in several ranges.
            const QStringList bounds =
                fs::readBounds(connection, table, *key, 10, [] { return true; });
            QVERIFY2(bounds.size() >= 3, qPrintable(table));
            // Each range condition is appended to a plain select, and its plan must use the
            // primary key or a full scan.
            for (const QString& condition :
                 fs::rangeConditions(fs::quoteIdentifier(key->column.name), bounds)) {
                const QString plan =
                    explain(connection, "select * from " + table + condition).join(' ');
                QVERIFY2(plan.contains("key=PRIMARY") || plan.contains("type=ALL"),
                         qPrintable(plan));
                ++ranges;
            }
        }
        // Across the seven ranged tables, more than 50 range statements must have been checked.
        QVERIFY(ranges > 50);

        // Keeps the case without a criterion, the criteria without text, and of the text criteria
        // only those with "k" or a tab, which keeps the ranged comparisons down.
        std::vector<Case> chosen;
        for (const Case& c : cases()) {
            if (!c.criterion || !fs::criteria::needsUserText(*c.criterion) || c.userText == "k" ||
                c.userText == "\t") {
                chosen.push_back(c);
            }
        }
        // Both searches list the new tables, replacing the default every and indexed; only the
        // rows per range differ.
        const Search plain{true, {}, {}, tables, 0};
        const Search ranged{true, {}, {}, tables, 10};
        // One table, its fields in another order, both displays; the covered one keeps its scan
        // of the index.
        std::vector<std::pair<Search, DisplayMode>> searches = {{plain, DisplayMode::ExactCells}};
        for (const char* table : {"k_int", "k_ci", "k_comp", "k_dt", "k_covered"}) {
            for (DisplayMode display : {DisplayMode::ExactCells, DisplayMode::EntireRow}) {
                // Texts in reverse column order, across the default tables left empty in the
                // struct.
                searches.push_back({{false, table, {"t2", "t1"}, {}, 0}, display});
            }
        }
        int compared = 0;
        for (size_t i = 0; i < chosen.size(); ++i) {
            const Case& c = chosen[i];
            for (const auto& [search, display] : searches) {
                // The all-tables search runs every chosen case; each one-table search runs only
                // every fourth.
                if (!search.allTables && i % 4 != 0) {
                    continue;  // a quarter of the cases for each one-table search
                }
                fs::FixedOptions options(c.criterion, display);
                Search inRanges = search;
                inRanges.rowsPerRange = 10;
                // One statement, plain; then ranges without narrowing; then ranges with it. Both
                // ranged runs must match it line for line.
                const QStringList expected = run(search, options, c, false);
                QCOMPARE(run(inRanges, options, c, false), expected);
                QCOMPARE(run(inRanges, options, c, true), expected);
                ++compared;
            }
        }
        qInfo("%d searches compared in ranges", compared);
        // A change of criterion inside a range, the ranges sent ahead for the old one.
        for (bool narrow : {false, true}) {
            QStringList results[2];
            for (const Search& search : {plain, ranged}) {
                SwitchingOptions options;
                options.before = Criterion::ContainingTabs;
                options.after = Criterion::ContainingNull;
                // Index 0 is the one-statement run and index 1 the ranged one.
                results[search.rowsPerRange != 0] =
                    run(search, options, {options.before, CompareMode::CaseInsensitive, "k"},
                        narrow, [&](Recorder& recorder) {
                            recorder.onYield = [&] { options.switched = recorder.yields >= 45; };
                        });
            }
            QCOMPARE(results[1], results[0]);
        }
    }

private:
    // Each plan row becomes one string of name=value cells in server column order, so plans
    // compare as whole lists, row estimates included.
    static QStringList explain(fs::db::Connection& connection, const QString& statement) {
        // The test's own check of the plan; the program itself only ever sends SELECT and SHOW.
        fs::db::RecordSet plan = connection.execute("EXPLAIN " + statement);
        QStringList lines;
        for (; !plan.eof(); plan.moveNext()) {
            QStringList cells;
            for (int i = 0; i < plan.fieldCount(); ++i) {
                cells << plan.fieldName(i) + '=' + plan.field(i).text.toString();
            }
            lines << cells.join(' ');
        }
        return lines;
    }
};

// Runs the tests with a console application, without a GUI.
QTEST_GUILESS_MAIN(NarrowedSearchTest)
#include "test_narrowed_search.moc"
