/*
 * Tests the record search criteria, numbered 1 to 23 in chooser order. Covered are their display
 * texts and lookup from text, the user-text rule, partner criteria, character filtering, substring
 * positions, `testValue` verdicts on field values, and regex compile errors. Helper functions in
 * the anonymous namespace add one data row per criterion, with the expected hit taken from a list.
 * `addTestValueColumns` gives `verdicts_data` and `patterns_data` the same columns, which lets
 * `patterns` run the `verdicts` body on its own rows.
 */
#include <QTest>

#include "core/criteria/RecordCriteria.h"
#include "core/criteria/UserPattern.h"

using namespace fs::criteria;

// These declarations let the enum types be used as `QTest` columns.
Q_DECLARE_METATYPE(CharacterSet)
Q_DECLARE_METATYPE(CompareMode)

namespace {

// Short aliases keep the data tables on one line each.
constexpr auto CS = CompareMode::CaseSensitive;
constexpr auto CI = CompareMode::CaseInsensitive;

// Entry i is the chooser text of criterion i + 1.
const QStringList kTexts = {
    "Find record(s) containing user-specified character(s)",
    "Find record(s) not containing user-specified character(s)",
    "Find record(s) containing space(s)",
    "Find record(s) not containing space(s)",
    "Find record(s) containing enter(s) (carriage returns)",
    "Find record(s) not containing enter(s) (carriage returns)",
    "Find record(s) containing tab(s)",
    "Find record(s) not containing tab(s)",
    "Find record(s) containing alphabet character(s)",
    "Find record(s) not containing alphabet character(s)",
    "Find record(s) containing numeric character(s)",
    "Find record(s) not containing numeric character(s)",
    "Find record(s) containing alphanumeric character(s)",
    "Find record(s) not containing alphanumeric character(s)",
    "Find record(s) containing non-alphanumeric character(s)",
    "Find record(s) not containing non-alphanumeric character(s)",
    "Find record(s) containing text after user-specified character(s)",
    "Find record(s) not containing text after user-specified character(s)",
    "Find record(s) containing text before user-specified character(s)",
    "Find record(s) not containing text before user-specified character(s)",
    "Find record(s) containing null",
    "Find record(s) not containing null",
    "Find record(s) matching user-specified regular expression",
};

// `kClasses` holds the character-class criteria. `kUserText` holds those whose text contains
// "user-specified".
const QList<int> kAll = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                         13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
const QList<int> kClasses = {9, 10, 11, 12, 13, 14, 15, 16};
const QList<int> kUserText = {1, 2, 17, 18, 19, 20, 23};

// `verdicts` fetches these columns, in this order, for every row added under them.
void addTestValueColumns() {
    QTest::addColumn<int>("criterion");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<QString>("value");
    QTest::addColumn<CompareMode>("mode");
    QTest::addColumn<QString>("userText");
    QTest::addColumn<bool>("hit");
    QTest::addColumn<QString>("result");
}

// One row per criterion in `criteria`; those in `hits` hit and show the whole value text.
void addVerdicts(const char* name, bool isNull, const QString& value, CompareMode mode,
                 const QString& userText, const QList<int>& criteria, const QList<int>& hits) {
    // For a null field the expected shown text is a null `QString`, whatever `value` holds.
    const QString shown = isNull ? QString() : value;
    // A criterion hits exactly when it is in `hits`. Every other criterion in `criteria` is
    // expected to miss.
    for (int c : criteria) {
        QTest::addRow("%s #%d", name, c)
            << c << isNull << value << mode << userText << hits.contains(c) << shown;
    }
}

// A hit of criterion 17 or 19 that shows part of the value.
void addPart(const char* name, int c, const QString& value, CompareMode mode,
             const QString& userText, const QString& part) {
    // A part row is never null and always hits, and the expected shown text is `part` and not the
    // whole value.
    QTest::addRow("%s #%d", name, c) << c << false << value << mode << userText << true << part;
}

}  // namespace

class TestRecordCriteria : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Criteria are numbered from 1. Numbers outside 1 to 23, such as 0 and 24, give an empty text.
    void displayTextsInChooserOrder() {
        QCOMPARE(criterionDisplayTexts(), kTexts);
        for (int i = 0; i < kTexts.size(); ++i) {
            QCOMPARE(displayText(Criterion(i + 1)), kTexts[i]);
        }
        QVERIFY(displayText(Criterion(0)).isEmpty());
        QVERIFY(displayText(Criterion(24)).isEmpty());
    }

    // The lookup is exact: extra whitespace, a change of case, a shortened text or another
    // chooser's text gives no criterion.
    void lookup_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");  // 0: no criterion
        for (int i = 0; i < kTexts.size(); ++i) {
            QTest::addRow("#%d", i + 1) << kTexts[i] << i + 1;
        }
        QTest::newRow("trailing space") << kTexts[6] + " " << 0;
        QTest::newRow("leading space") << " " + kTexts[6] << 0;
        QTest::newRow("trailing line feed") << kTexts[20] + "\n" << 0;
        QTest::newRow("lower-case start") << "find record(s) containing tab(s)" << 0;
        QTest::newRow("upper-case word") << "Find record(s) containing NULL" << 0;
        QTest::newRow("missing (s)") << "Find record(s) containing tab" << 0;
        QTest::newRow("table chooser text") << "Search all tables" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void lookup() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // A missing criterion maps to 0, which matches the "no criterion" expectation.
        const std::optional<Criterion> found = criterionFromText(text);
        QCOMPARE(found ? int(*found) : 0, expected);
    }

    // The first 23 rows expect true exactly for `kUserText`. The extra rows show the rule ignores
    // case but needs the hyphen.
    void userTextRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        for (int i = 0; i < kTexts.size(); ++i) {
            QTest::addRow("#%d", i + 1) << kTexts[i] << kUserText.contains(i + 1);
        }
        QTest::newRow("any case") << "Find USER-Specified" << true;
        QTest::newRow("no hyphen") << "user specified" << false;
        QTest::newRow("empty") << "" << false;
    }
    void userTextRule() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(needsUserText(text), expected);
    }

    // Each "not containing" criterion from 2 to 16, and 22, has its "containing" neighbour as
    // partner. For example, 4 maps to 3. Criteria 17 to 20 have no partner and are the only ones
    // without an entire-row test.
    void partnersAndRowTests() {
        const int partners[] = {0, 1,  0, 3,  0, 5, 0, 7, 0, 9,  0, 11,
                                0, 13, 0, 15, 0, 0, 0, 0, 0, 21, 0};
        for (int c = 1; c <= kCriterionCount; ++c) {
            const std::optional<Criterion> partner = containingPartner(Criterion(c));
            QCOMPARE(partner ? int(*partner) : 0, partners[c - 1]);
            QCOMPARE(hasEntireRowTest(Criterion(c)), c < 17 || c > 20);
        }
    }

    // With keep true only characters of the set remain; with keep false they are removed. An empty
    // input gives a single space for every set. Only ASCII A–Z, a–z and 0–9 belong to the sets:
    // the neighbouring characters, an accented letter and a full-width digit do not. A
    // surrogate-pair emoji is kept or dropped as one unit.
    void filterCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CharacterSet>("set");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("expected");
        for (auto set :
             {CharacterSet::Letters, CharacterSet::Digits, CharacterSet::Alphanumerics}) {
            QTest::addRow("empty drop %d", int(set)) << "" << set << false << " ";
            QTest::addRow("empty keep %d", int(set)) << "" << set << true << " ";
        }
        QTest::newRow("all letters dropped") << "abcXYZ" << CharacterSet::Letters << false << "";
        QTest::newRow("no letter kept") << "12 -" << CharacterSet::Letters << true << "";
        QTest::newRow("digit left") << "abc1" << CharacterSet::Letters << false << "1";
        QTest::newRow("letters kept in order") << "a1-b2" << CharacterSet::Letters << true << "ab";
        QTest::newRow("digits dropped") << "a1-b2" << CharacterSet::Digits << false << "a-b";
        QTest::newRow("alnum dropped") << "a1-b2" << CharacterSet::Alphanumerics << false << "-";
        QTest::newRow("letter edges") << "@AZ[`az{" << CharacterSet::Letters << true << "AZaz";
        QTest::newRow("digit edges") << "/09:" << CharacterSet::Digits << true << "09";
        QTest::newRow("accented letter") << "\u00e9a" << CharacterSet::Letters << false << "\u00e9";
        QTest::newRow("full-width digit") << "\uff112" << CharacterSet::Digits << true << "2";
        QTest::newRow("emoji kept whole") << "a😀b" << CharacterSet::Letters << false << "😀";
        QTest::newRow("emoji dropped whole")
            << "a😀b" << CharacterSet::Alphanumerics << true << "ab";
    }
    void filterCharacters() {
        QFETCH(QString, text);
        QFETCH(CharacterSet, set);
        QFETCH(bool, keep);
        QFETCH(QString, expected);
        QCOMPARE(FilterCharacters(text, set, keep), expected);
    }

    // The position is 1-based, and 0 means not found, as with an empty value or an empty needle.
    // It counts UTF-16 units, so "ab" after the two-unit emoji is at 3. Case-insensitive mode also
    // folds accented capitals, as with É against é.
    void positions_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<CompareMode>("mode");
        QTest::addColumn<qsizetype>("expected");
        const auto addPosition = [](const char* name, const char* value, const char* needle,
                                    CompareMode mode, qsizetype expected) {
            QTest::newRow(name) << QString::fromUtf8(value) << QString::fromUtf8(needle) << mode
                                << expected;
        };
        addPosition("at start", "abc", "a", CS, 1);
        addPosition("at end", "abc", "c", CS, 3);
        addPosition("inside", "abc", "bc", CS, 2);
        addPosition("whole value", "abc", "abc", CS, 1);
        addPosition("needle longer", "abc", "abcd", CS, 0);
        // The first occurrence is reported, at 2, and not the one at 4.
        addPosition("first of two", "xabab", "ab", CS, 2);
        // The needle must appear as one contiguous run, not as a set of letters.
        addPosition("not a set", "bxa", "ab", CS, 0);
        addPosition("empty value", "", "a", CI, 0);
        addPosition("empty needle", "abc", "", CI, 0);
        addPosition("case differs, exact", "xxAByy", "ab", CS, 0);
        addPosition("case differs, folded", "xxAByy", "ab", CI, 3);
        addPosition("accent, exact", "\u00c9COLE", "\u00e9c", CS, 0);
        addPosition("accent, folded", "\u00c9COLE", "\u00e9c", CI, 1);
        addPosition("after emoji", "😀ab", "ab", CS, 3);
    }
    void positions() {
        QFETCH(QString, value);
        QFETCH(QString, needle);
        QFETCH(CompareMode, mode);
        QFETCH(qsizetype, expected);
        QCOMPARE(substringPosition(value, needle, mode), expected);
    }

    void verdicts_data() {
        addTestValueColumns();
        // A null field hits every even "not containing" criterion up to 20, plus 21. Criterion 22
        // misses.
        addVerdicts("null", true, "", CI, "a", kAll, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 21});
        // Nullness decides over the text: criteria 1 and 9 miss even though "ab" holds both.
        addVerdicts("null with stray text", true, "ab", CS, "a", {1, 9, 21, 22}, {21});
        // An empty but non-null value hits every even criterion, including 22, and misses every
        // odd one, 21 included.
        addVerdicts("empty", false, "", CI, "a", kAll, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22});
        // A single space hits 3. It also hits 15, because keeping the alphanumerics leaves
        // nothing.
        addVerdicts("one space", false, " ", CS, "a",
                    {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {3, 6, 8, 10, 12, 14, 15});
        addVerdicts("tab", false, "a\tb", CS, "a", {3, 4, 7, 8}, {4, 7});
        // Only a CR LF pair counts as an enter. A lone LF, a lone CR and LF followed by CR all hit
        // 6 and miss 5.
        addVerdicts("lone LF", false, "ab\ncd", CS, "", {5, 6}, {6});
        addVerdicts("lone CR", false, "ab\rcd", CS, "", {5, 6}, {6});
        addVerdicts("LF then CR", false, "ab\n\rcd", CS, "", {5, 6}, {6});
        addVerdicts("CR LF", false, "ab\r\ncd", CI, "", {5, 6}, {5});
        addVerdicts("CR LF at end", false, "ab\r\n", CS, "", {5, 6}, {5});
        // Odd class criteria 9, 11 and 13 hit only when every character is in the set, so "abc1"
        // misses 9. Criterion 15 hits only when there is no alphanumeric at all. Each even
        // criterion is the opposite of the odd one before it.
        addVerdicts("letters", false, "abc", CS, "", kClasses, {9, 12, 13, 16});
        addVerdicts("letters and digit", false, "abc1", CS, "", kClasses, {10, 12, 13, 16});
        addVerdicts("digits", false, "12345", CS, "", kClasses, {10, 11, 13, 16});
        // The period in "12.5" and the minus in "-5" stop 11 and 13 from hitting.
        addVerdicts("decimal", false, "12.5", CS, "", kClasses, {10, 12, 14, 16});
        addVerdicts("negative", false, "-5", CS, "", kClasses, {10, 12, 14, 16});
        // The accented letter, full-width digits and the emoji are outside the ASCII sets. They
        // count as non-alphanumeric, so 15 hits.
        addVerdicts("accented", false, "\u00e9", CS, "", kClasses, {10, 12, 14, 15});
        addVerdicts("set edges", false, "@[`{/:", CS, "", kClasses, {10, 12, 14, 15});
        addVerdicts("set ends", false, "AZaz09", CS, "", kClasses, {10, 12, 13, 16});
        addVerdicts("full-width digits", false, "\uff11\uff12", CS, "", kClasses, {10, 12, 14, 15});
        addVerdicts("emoji", false, "😀", CS, "", kClasses, {10, 12, 14, 15});
        addVerdicts("emoji and letter", false, "a😀", CS, "", kClasses, {10, 12, 14, 16});
        // The compare mode does not change the class criteria.
        addVerdicts("Abc exact", false, "Abc", CS, "", {9}, {9});
        addVerdicts("Abc folded", false, "Abc", CI, "", {9}, {9});
        addVerdicts("aBc1 exact", false, "aBc1", CS, "", {13}, {13});
        addVerdicts("aBc1 folded", false, "aBc1", CI, "", {13}, {13});
        // Plain text hits "not containing null" and misses 21.
        addVerdicts("text", false, "x", CS, "", {21, 22}, {22});

        // Case-insensitively "ab" is found at 3. Criterion 17 shows the text after the match
        // ("yy"), and 19 shows the text before it ("xx").
        addVerdicts("xxAByy folded", false, "xxAByy", CI, "ab", {1, 2, 18, 20}, {1});
        addPart("xxAByy folded", 17, "xxAByy", CI, "ab", "yy");
        addPart("xxAByy folded", 19, "xxAByy", CI, "ab", "xx");
        // Case-sensitively there is no match, so the even user-text criteria hit. The regex
        // criterion 23 misses "ab" as well.
        addVerdicts("xxAByy exact", false, "xxAByy", CS, "ab", kUserText, {2, 18, 20});
        // The first match is used. Nothing precedes it, so 19 still hits but shows an empty part.
        addPart("abab", 17, "abab", CS, "ab", "ab");
        addPart("abab", 19, "abab", CS, "ab", "");
        // The match sits at the end, so 17 hits with an empty part, and 18 and 20 miss.
        addVerdicts("xab", false, "xab", CS, "ab", {18, 20}, {});
        addPart("xab", 17, "xab", CS, "ab", "");
        addPart("xab", 19, "xab", CS, "ab", "x");
        addPart("abx", 17, "abx", CS, "ab", "x");
        addPart("abx", 19, "abx", CS, "ab", "");
        // The needle's characters in another order do not match, so 2 hits.
        addVerdicts("bxa", false, "bxa", CS, "ab", {1, 2}, {2});
        addVerdicts("xaby", false, "xaby", CS, "ab", {1, 2}, {1});
        // The text around the match keeps each emoji whole.
        addPart("emoji around", 17, "😀ab😀", CS, "ab", "😀");
        addPart("emoji around", 19, "😀ab😀", CS, "ab", "😀");
        // The folded match covers "ÉC", so the text after it is "OLE".
        addPart("accent folded", 17, "\u00c9COLE", CI, "\u00e9c", "OLE");
        // The empty pattern matches everywhere; a run never takes it, but the rule is PCRE's.
        addVerdicts("empty user text", false, "abc", CI, "", kUserText, {2, 18, 20, 23});
    }
    void verdicts() {
        QFETCH(int, criterion);
        QFETCH(bool, isNull);
        QFETCH(QString, value);
        QFETCH(CompareMode, mode);
        QFETCH(QString, userText);
        QFETCH(bool, hit);
        QFETCH(QString, result);
        const FieldText field{isNull, value};
        // The sentinel shows that `testValue` writes the shown text only on a hit.
        QString shown = QStringLiteral("untouched");
        QCOMPARE(testValue(Criterion(criterion), field, mode, userText, &shown), hit);
        QCOMPARE(shown, hit ? result : QStringLiteral("untouched"));
        // A null out-pointer is accepted and does not change the verdict.
        QCOMPARE(testValue(Criterion(criterion), field, mode, userText, nullptr), hit);
    }

    // The allocation-free character-class tests must agree with their definition by
    // FilterCharacters on every value.
    void classesFollowFilter_data() {
        QTest::addColumn<QString>("value");
        for (const char* v : {"", " ", "abc", "ABC1", "12", "1.2", "\t", "-", "a b"}) {
            QTest::newRow(v) << QString::fromUtf8(v);
        }
        QTest::newRow("accents") << "\u00e9\u00c9";
        QTest::newRow("emoji") << "😀1";
    }
    void classesFollowFilter() {
        QFETCH(QString, value);
        // Case mode and user text are irrelevant to the class criteria, so fixed values are
        // passed.
        const auto hits = [&](int c) {
            return testValue(Criterion(c), {false, value}, CS, u"", nullptr);
        };
        const auto filtered = [&](CharacterSet set, bool keep) {
            return FilterCharacters(value, set, keep).isEmpty();
        };
        // Each odd criterion equals "filtering leaves nothing", and the even one after it is the
        // negation. Because an empty value filters to a single space, every odd class criterion
        // misses on "".
        QCOMPARE(hits(9), filtered(CharacterSet::Letters, false));
        QCOMPARE(hits(10), !filtered(CharacterSet::Letters, false));
        QCOMPARE(hits(11), filtered(CharacterSet::Digits, false));
        QCOMPARE(hits(12), !filtered(CharacterSet::Digits, false));
        QCOMPARE(hits(13), filtered(CharacterSet::Alphanumerics, false));
        QCOMPARE(hits(14), !filtered(CharacterSet::Alphanumerics, false));
        QCOMPARE(hits(15), filtered(CharacterSet::Alphanumerics, true));
        QCOMPARE(hits(16), !filtered(CharacterSet::Alphanumerics, true));
    }

    // The pattern criterion: Perl syntax on the value text, "Match case" honoured, Unicode classes.
    void patterns_data() {
        addTestValueColumns();
        const auto add = [](const char* name, const QString& value, CompareMode mode,
                            const QString& pattern, bool hit) {
            // Every row uses criterion 23 on a non-null value, and a hit shows the whole value.
            QTest::newRow(name) << 23 << false << value << mode << pattern << hit << value;
        };
        add("folded", "ABC", CI, "^abc$", true);
        add("exact", "ABC", CS, "^abc$", false);
        // Case-insensitive matching folds through Unicode, so the Kelvin sign matches "k".
        add("Kelvin sign folds to k", "\u212a", CI, "^k$", true);
        add("sharp s stays one letter", "stra\u00dfe", CI, "^stra.e$", true);
        add("start anchor", "abc", CS, "^b", false);
        add("end anchor", "abc", CS, "c$", true);
        // "^" and "$" are not multiline, so "b" after a line feed does not satisfy "^b$".
        add("anchors see the whole value, not lines", "a\nb", CS, "^b$", false);
        add("word class sees every script", "\u0130stanbul", CS, "^\\w+$", true);
        add("digit class sees Arabic-Indic digits", "\u0661\u0662", CS, "^\\d+$", true);
        add("letter property", "\u00e9t\u00e9", CS, "^\\p{L}+$", true);
        add("emoji is one character", "\U0001F600", CS, "^.$", true);
        add("tab", "a\tb", CS, "\\t", true);
        add("empty value", "", CS, "^$", true);
        // A null field misses even "^$", which an empty non-null value matches.
        QTest::newRow("null has no text")
            << 23 << true << QString() << CS << QString("^$") << false << QString();
    }
    // Both data functions share the column layout, so `verdicts` fetches this test's current row.
    void patterns() { verdicts(); }

    // A pattern that does not compile says what is wrong and points at the character.
    void patternProblems_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("position");  // 1-based; 0 when the pattern compiles
        QTest::newRow("compiles") << "a(b)c" << 0;
        QTest::newRow("unmatched close") << "ab)" << 3;
        QTest::newRow("missing close") << "(ab" << 4;
        QTest::newRow("range out of order") << "x[z-a]" << 5;
        QTest::newRow("quantifier without atom") << "*a" << 1;
    }
    void patternProblems() {
        QFETCH(QString, pattern);
        QFETCH(int, position);
        // The reported position must be the same in both compare modes.
        for (CompareMode mode : {CS, CI}) {
            const std::optional<QString> problem = patternProblem(compilePattern(pattern, mode));
            QCOMPARE(problem.has_value(), position != 0);
            if (problem) {
                QVERIFY2(problem->startsWith(
                             QStringLiteral("The regular expression is not valid at character %1: ")
                                 .arg(position)),
                         qPrintable(*problem));
                // The check that the message is this long stands in for checking PCRE's own
                // wording after the prefix.
                QVERIFY(problem->size() > 60);  // PCRE's own words follow
            }
        }
    }

    void unknownCriterionNeverHits() {
        // Numbers outside 1 to 23, negatives included, miss for both non-null and null fields.
        for (int c : {0, 24, -1}) {
            QVERIFY(!testValue(Criterion(c), {false, u"abc"}, CS, u"a", nullptr));
            QVERIFY(!testValue(Criterion(c), {true, u""}, CS, u"a", nullptr));
        }
    }
};

QTEST_GUILESS_MAIN(TestRecordCriteria)
#include "test_record_criteria.moc"
