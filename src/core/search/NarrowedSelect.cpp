#include "core/search/NarrowedSelect.h"

#include <algorithm>
#include <array>

#include "core/db/RecordSet.h"
#include "core/db/SqlText.h"

namespace fs {
namespace {

using criteria::CompareMode;
using criteria::Criterion;

constexpr int kKinds = int(ValueKind::Bit) + 1;
// Longer user texts are searched for exactly the same way, but their characters are not looked
// up one by one in the case tables.
constexpr qsizetype kMaxFoldedNeedle = 64;

QString bytesLiteral(const QByteArray& bytes) {
    return QStringLiteral("_binary X'") + QString::fromLatin1(bytes.toHex()) + u'\'';
}

// The bytes of a text or binary value as the client receives them.
QString bytesOf(const TableColumn& column, const QString& name) {
    if (column.kind == ValueKind::Binary) {
        return name;
    }
    if (column.utf8Bytes) {
        return QStringLiteral("BINARY ") + name;  // no conversion, so less server time
    }
    return QStringLiteral("CAST(CONVERT(") + name + QStringLiteral(" USING utf8mb4) AS BINARY)");
}

bool isTextual(const TableColumn& column) {
    return column.known && (column.kind == ValueKind::Text || column.kind == ValueKind::Binary);
}

// A number's value text keeps the raw digits (only its sign and point change with the locale),
// and the raw text always has one: it never consists of letters alone, nor lacks alphanumerics.
bool alwaysHoldsDigit(const TableColumn& column) {
    switch (column.kind) {
        case ValueKind::Integer:
        case ValueKind::Decimal:
        case ValueKind::Real:
        case ValueKind::Bit:
            return column.known;
        default:
            return false;
    }
}

// Every character the server's text of a `kind` value may hold (FLOAT's exponent included).
QStringView rawAlphabet(ValueKind kind) {
    switch (kind) {
        case ValueKind::Integer:
        case ValueKind::Date:
            return u"0123456789-";
        case ValueKind::Decimal:
            return u"0123456789-.";
        case ValueKind::Real:
            return u"0123456789-+.eE";
        case ValueKind::Time:
            return u"0123456789-:.";
        case ValueKind::DateTime:
            return u"0123456789-:. ";
        case ValueKind::Bit:
            return u"0123456789";
        case ValueKind::Text:
        case ValueKind::Binary:
            break;
    }
    return {};
}

// What a binary value that is not text shows: "0x" and upper-case hexadecimal digits.
constexpr QStringView kHexAlphabet = u"0123456789ABCDEFx";

// The code units Qt's case-insensitive search takes for `unit`: the unit itself when case counts,
// otherwise every unit with the same case folding. Empty for a surrogate, which is judged in
// pairs: it proves nothing.
QString equivalents(char16_t unit, CompareMode mode) {
    if (QChar::isSurrogate(unit)) {
        return {};
    }
    if (mode == CompareMode::CaseSensitive) {
        return QString(QChar(unit));
    }
    const char32_t folded = QChar::toCaseFolded(char32_t(unit));
    QString units;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (!QChar::isSurrogate(c) && QChar::toCaseFolded(c) == folded) {
            units += QChar(char16_t(c));
        }
    }
    return units;
}

bool sharesAny(QStringView a, QStringView b) {
    for (QChar c : a) {
        if (b.contains(c)) {
            return true;
        }
    }
    return false;
}

QString anyOf(const QStringList& conditions) {
    return conditions.size() == 1 ? conditions.front()
                                  : u'(' + conditions.join(QStringLiteral(" OR ")) + u')';
}

}  // namespace

// One text a criterion looks for, with what is known about it for the whole run.
struct Narrowing::Needle {
    QString text;
    CompareMode mode = CompareMode::CaseSensitive;
    // Its UTF-8 bytes stand for it in the server's bytes: a well-formed text without U+FFFD,
    // which the client's decoding could bring in.
    bool exactBytes = false;
    QByteArray bytes;
    // Case-insensitive and ASCII: the server's lower-cased bytes hold `lowered` wherever Qt finds
    // it, unless a unit from `folding` (non-ASCII units whose folding is ASCII) takes part.
    bool asciiFolding = false;
    QByteArray lowered;
    std::vector<QByteArray> folding;
    // The hexadecimal text of a binary value may hold it.
    bool inHex = true;
    // By ValueKind: a value of that kind, under the run's locale, never holds it.
    std::array<bool, kKinds> neverIn{};

    Needle(QString text, CompareMode mode, const criteria::ValueTextConverter& converter)
        : text(std::move(text)), mode(mode) {
        exactBytes = !this->text.isEmpty() && this->text.isValidUtf16() &&
                     !this->text.contains(QChar(QChar::ReplacementCharacter));
        bytes = this->text.toUtf8();
        bool ascii = exactBytes;
        for (QChar c : this->text) {
            ascii = ascii && c.unicode() < 0x80;
        }
        asciiFolding = mode == CompareMode::CaseInsensitive && ascii;
        if (asciiFolding) {
            lowered = bytes.toLower();  // ASCII only, as the server's LOWER is for ASCII
            for (char32_t c = 0x80; c < 0x10000; ++c) {
                if (!QChar::isSurrogate(c) && QChar::toCaseFolded(c) < 0x80 &&
                    lowered.contains(char(QChar::toCaseFolded(c)))) {
                    folding.push_back(QString(QChar(char16_t(c))).toUtf8());
                }
            }
        }
        if (this->text.size() > kMaxFoldedNeedle) {
            return;  // every kind may hold it, and so may a hexadecimal text
        }
        // The text occurs only where each of its units does: one unit that a kind's texts can
        // never show proves the kind never holds it.
        bool allInHex = true;
        for (QChar c : this->text) {
            const QString units = equivalents(c.unicode(), mode);
            allInHex = allInHex && (units.isEmpty() || sharesAny(units, kHexAlphabet));
            if (units.isEmpty()) {
                continue;
            }
            for (int k = 0; k < kKinds; ++k) {
                const auto kind = ValueKind(k);
                if (kind != ValueKind::Text && kind != ValueKind::Binary &&
                    !sharesAny(units, rawAlphabet(kind)) && converter.keepsOut(kind, units)) {
                    neverIn[size_t(k)] = true;
                }
            }
        }
        inHex = allInHex;
    }

    // A condition that holds wherever the value of `column` may hold the needle; empty when that
    // cannot be told from the server's bytes.
    QString mayHold(const TableColumn& column, const QString& name) const {
        const bool binary = column.kind == ValueKind::Binary;
        if (!exactBytes || (binary && inHex)) {
            return {};
        }
        const QString raw = bytesOf(column, name);
        if (mode == CompareMode::CaseSensitive) {
            return QStringLiteral("INSTR(") + raw + u',' + bytesLiteral(bytes) + u')';
        }
        if (!asciiFolding) {
            return {};
        }
        QStringList conditions{QStringLiteral("INSTR(CAST(LOWER(CONVERT(") + name +
                               QStringLiteral(" USING utf8mb4) COLLATE utf8mb4_bin) AS BINARY),") +
                               bytesLiteral(lowered) + u')'};
        for (const QByteArray& unit : folding) {
            conditions << QStringLiteral("INSTR(") + raw + u',' + bytesLiteral(unit) + u')';
        }
        return anyOf(conditions);
    }

    // A condition that holds only where the value of `column` surely holds the needle (in both
    // compare modes, as its exact bytes); empty when that cannot be told.
    QString surelyHolds(const TableColumn& column, const QString& name) const {
        if (!exactBytes || !column.known || column.kind != ValueKind::Text) {
            return {};  // binary values may show as hexadecimal instead
        }
        return QStringLiteral("INSTR(") + bytesOf(column, name) + u',' + bytesLiteral(bytes) + u')';
    }
};

Narrowing::Narrowing(CompareMode compareMode, const QString& userText,
                     const criteria::ValueTextConverter& converter, KeyValues keyValues)
    : userText_(userText.isEmpty() ? nullptr
                                   : std::make_unique<Needle>(userText, compareMode, converter)),
      // The control characters have no other case: their criteria always compare exactly.
      space_(std::make_unique<Needle>(QStringLiteral(" "), CompareMode::CaseSensitive, converter)),
      enters_(
          std::make_unique<Needle>(QStringLiteral("\r\n"), CompareMode::CaseSensitive, converter)),
      tab_(std::make_unique<Needle>(QStringLiteral("\t"), CompareMode::CaseSensitive, converter)),
      keyValues_(keyValues) {}

Narrowing::~Narrowing() = default;

// The text a substring criterion looks for; null for the other criteria.
const Narrowing::Needle* Narrowing::needleOf(Criterion criterion) const {
    switch (criterion) {
        case Criterion::ContainingUserText:
        case Criterion::NotContainingUserText:
        case Criterion::ContainingTextAfter:
        case Criterion::NotContainingTextAfter:
        case Criterion::ContainingTextBefore:
        case Criterion::NotContainingTextBefore:
            return userText_.get();
        case Criterion::ContainingSpaces:
        case Criterion::NotContainingSpaces:
            return space_.get();
        case Criterion::ContainingEnters:
        case Criterion::NotContainingEnters:
            return enters_.get();
        case Criterion::ContainingTabs:
        case Criterion::NotContainingTabs:
            return tab_.get();
        default:
            return nullptr;
    }
}

namespace {

// The "not containing" criteria that pass every value without their text, NULL included.
bool passesWithout(Criterion criterion) {
    switch (criterion) {
        case Criterion::NotContainingUserText:
        case Criterion::NotContainingTextAfter:
        case Criterion::NotContainingTextBefore:
        case Criterion::NotContainingSpaces:
        case Criterion::NotContainingEnters:
        case Criterion::NotContainingTabs:
            return true;
        default:
            return false;
    }
}

}  // namespace

QStringList keyAliases(const std::vector<TableColumn>& fields,
                       const std::vector<TableColumn>& key) {
    QStringList aliases;
    for (size_t i = 0; i < key.size(); ++i) {
        QString alias = QStringLiteral("key ") + QString::number(i + 1);
        const auto taken = [&] {
            return std::any_of(fields.begin(), fields.end(), [&](const TableColumn& field) {
                return field.name.compare(alias, Qt::CaseInsensitive) == 0;
            });
        };
        while (taken()) {
            alias.prepend(u'_');
        }
        aliases << alias;
    }
    return aliases;
}

QString plainKeyList(const std::vector<TableColumn>& fields, const std::vector<TableColumn>& key) {
    const QStringList aliases = keyAliases(fields, key);
    QString list;
    for (size_t i = 0; i < key.size(); ++i) {
        list += u',' + quoteIdentifier(key[i].name) + QStringLiteral(" AS ") +
                quoteIdentifier(aliases[qsizetype(i)]);
    }
    return list;
}

NarrowedSelect Narrowing::select(const std::vector<TableColumn>& columns,
                                 const NarrowingOptions& options,
                                 const std::vector<TableColumn>& key) const {
    NarrowedSelect select;
    select.options_ = options;
    select.fields_.resize(columns.size());
    const bool tested = options.criterion && (options.display == DisplayMode::ExactCells ||
                                              (options.display == DisplayMode::EntireRow &&
                                               criteria::hasEntireRowTest(*options.criterion)));
    if (!tested) {
        // No value is tested at all: every field only keeps its place.
        for (NarrowedSelect::Field& field : select.fields_) {
            field.form = NarrowedSelect::Form::NullOnly;
        }
    } else if (options.display == DisplayMode::ExactCells) {
        cells(select, columns, *options.criterion);
    } else {
        entireRow(select, columns, *options.criterion);
    }
    const Needle* needle = tested ? needleOf(*options.criterion) : nullptr;
    select.finish(columns, key, keyValues_ == KeyValues::WhereMayHit,
                  needle ? utf8Literal(needle->text) : QString());
    return select;
}

// Each field on its own: a hit shows the field's value or part of it.
void Narrowing::cells(NarrowedSelect& select, const std::vector<TableColumn>& columns,
                      Criterion criterion) const {
    using Form = NarrowedSelect::Form;
    const Needle* needle = needleOf(criterion);
    for (size_t i = 0; i < columns.size(); ++i) {
        const TableColumn& column = columns[i];
        NarrowedSelect::Field& field = select.fields_[i];
        const QString name = quoteIdentifier(column.name);
        if (needle && passesWithout(criterion)) {
            // A value that surely holds the text fails; NULL passes, so it stays NULL.
            field.condition = needle->surelyHolds(column, name);
            field.form = field.condition.isEmpty() ? Form::AsIs : Form::ReplaceIf;
        } else if (needle) {
            // NULL fails these as every value without the text does.
            if (column.known && !isTextual(column) && needle->neverIn[size_t(column.kind)]) {
                field.form = Form::NullOnly;
            } else if (isTextual(column)) {
                field.condition = needle->mayHold(column, name);
                field.form = field.condition.isEmpty() ? Form::AsIs : Form::KeepIf;
            }
        } else if (criterion == Criterion::ContainingNull) {
            field.form = Form::NullOnly;  // the hit's text is empty
        } else if ((criterion == Criterion::ContainingLetters ||
                    criterion == Criterion::ContainingNonAlphanumerics) &&
                   alwaysHoldsDigit(column)) {
            field.form = Form::NullOnly;
        }
    }
}

// A record as a whole: it is decided by all its fields together, and a hit shows every value.
void Narrowing::entireRow(NarrowedSelect& select, const std::vector<TableColumn>& columns,
                          Criterion criterion) const {
    using Form = NarrowedSelect::Form;
    const std::optional<Criterion> partner = criteria::containingPartner(criterion);
    const Criterion test = partner.value_or(criterion);
    const Needle* needle = needleOf(test);
    QStringList conditions;
    Form textualForm = Form::AsIs;
    if (test == Criterion::ContainingNull) {
        for (const TableColumn& column : columns) {
            conditions << quoteIdentifier(column.name) + QStringLiteral(" IS NULL");
        }
        // Without a NULL the record is decided: without NULL it fails "containing null", with
        // one it fails "not containing null" (the NULL itself stays).
        textualForm = partner ? Form::NullIf : Form::KeepIfElseEmpty;
    } else if (needle && partner) {
        // A field that surely holds the text decides the record: it fails.
        for (const TableColumn& column : columns) {
            const QString sure = needle->surelyHolds(column, quoteIdentifier(column.name));
            if (!sure.isEmpty()) {
                conditions << sure;
            }
        }
        textualForm = Form::ReplaceIf;
    } else if (needle) {
        // The record passes only if one field may hold the text.
        for (const TableColumn& column : columns) {
            if (column.known && !isTextual(column) && needle->neverIn[size_t(column.kind)]) {
                continue;
            }
            const QString may = isTextual(column)
                                    ? needle->mayHold(column, quoteIdentifier(column.name))
                                    : QString();
            if (may.isEmpty()) {
                return;  // this field alone may decide any record: every value is sent
            }
            conditions << may;
        }
        textualForm = Form::KeepIf;
    }
    if (conditions.isEmpty()) {
        return;
    }
    const QString condition = anyOf(conditions);
    for (size_t i = 0; i < columns.size(); ++i) {
        const bool replaced = textualForm == Form::ReplaceIf
                                  ? columns[i].known && columns[i].kind == ValueKind::Text
                                  : isTextual(columns[i]);
        if (replaced) {
            select.fields_[i] = {textualForm, condition};
        }
    }
}

void NarrowedSelect::finish(const std::vector<TableColumn>& columns,
                            const std::vector<TableColumn>& key, bool keyWhereMayHit,
                            const QString& needleLiteral) {
    QStringList items;
    expectedKinds_.assign(columns.size(), std::nullopt);
    // Where a record may have a hit: a superset of where any field may hit, or unknown.
    QStringList mayHit;
    bool mayAlwaysHit = false;
    static const Field whole;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Field& field = columns[i].namesRow ? whole : fields_[i];
        const QString name = quoteIdentifier(columns[i].name);
        const std::optional<ValueKind> kind =
            columns[i].known ? std::optional(columns[i].kind) : std::nullopt;
        switch (field.form) {
            case Form::NullOnly:
                // Only a NULL can decide a value that is sent as its null-ness alone.
                mayHit << name + QStringLiteral(" IS NULL");
                break;
            case Form::KeepIf:
                mayHit << field.condition;
                break;
            default:
                mayAlwaysHit = true;
        }
        switch (field.form) {
            case Form::AsIs:
                items << name;
                expectedKinds_[i] = kind;
                continue;
            case Form::NullOnly:
                // Never folded away by the optimizer, so the field is still read: the access
                // path stays that of the plain statement.
                items << QStringLiteral("LEFT(") + name + QStringLiteral(",0)");
                break;
            case Form::KeepIf:
                items << QStringLiteral("IF(") + field.condition + u',' + name +
                             QStringLiteral(",NULL)");
                expectedKinds_[i] = kind;
                break;
            case Form::KeepIfElseEmpty:
                items << QStringLiteral("IF(") + field.condition + u',' + name +
                             QStringLiteral(",'')");
                expectedKinds_[i] = kind;
                break;
            case Form::NullIf:
                items << QStringLiteral("IF(") + field.condition + QStringLiteral(",NULL,") + name +
                             u')';
                expectedKinds_[i] = kind;
                break;
            case Form::ReplaceIf:
                // Both branches in utf8mb4, the client's own character set, so no text of
                // either is lost to the column's character set.
                items << QStringLiteral("IF(") + field.condition + u',' + needleLiteral +
                             QStringLiteral(",CONVERT(") + name +
                             QStringLiteral(" USING utf8mb4))");
                expectedKinds_[i] = ValueKind::Text;
                break;
        }
        items.back() +=
            QStringLiteral(" AS ") + name;  // the field's own name, as in the plain list
        narrowed_ = true;
    }
    mayHit.removeDuplicates();  // an entire row's fields share one condition
    const QStringList aliases = keyAliases(columns, key);
    for (size_t i = 0; i < key.size(); ++i) {
        const TableColumn& column = key[i];
        const QString name = quoteIdentifier(column.name);
        const QString alias = quoteIdentifier(aliases[qsizetype(i)]);
        expectedKinds_.push_back(column.known ? std::optional(column.kind) : std::nullopt);
        if (!keyWhereMayHit || mayAlwaysHit || !narrowed_) {
            items << name + QStringLiteral(" AS ") + alias;
        } else {
            items << QStringLiteral("IF(") +
                         (mayHit.isEmpty() ? QStringLiteral("FALSE") : anyOf(mayHit)) + u',' +
                         name + QStringLiteral(",NULL) AS ") + alias;
        }
    }
    selectList_ = items.join(u',');
}

bool NarrowedSelect::describes(const db::RecordSet& result) const {
    if (result.fieldCount() != int(expectedKinds_.size())) {
        return false;
    }
    for (size_t i = 0; i < expectedKinds_.size(); ++i) {
        if (expectedKinds_[i] && result.fieldKind(int(i)) != *expectedKinds_[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace fs
