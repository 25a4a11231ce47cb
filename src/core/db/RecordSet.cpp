#include "core/db/RecordSet.h"

#include <mysql.h>

#include <QElapsedTimer>
#include <thread>
#include <utility>

#include "core/db/Error.h"
#include "core/db/Session.h"

namespace fs::db {
namespace {

constexpr unsigned kBinaryCharset = 63;

ValueKind kindOf(const MYSQL_FIELD& field) {
    switch (field.type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_YEAR:
            return ValueKind::Integer;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            return ValueKind::Decimal;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
            return ValueKind::Real;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            return ValueKind::Date;
        case MYSQL_TYPE_TIME:
        case MYSQL_TYPE_TIME2:
            return ValueKind::Time;
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_DATETIME2:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIMESTAMP2:
            return ValueKind::DateTime;
        case MYSQL_TYPE_BIT:
            return ValueKind::Bit;
        case MYSQL_TYPE_STRING:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_GEOMETRY:
            // BINARY, VARBINARY and BLOB are strings in the binary character set.
            return field.charsetnr == kBinaryCharset ? ValueKind::Binary : ValueKind::Text;
        default:
            return ValueKind::Text;
    }
}

// The statement without surrounding blanks and trailing ';', so it can stand in a subquery.
QString bareStatement(const QString& statement) {
    QString bare = statement.trimmed();
    while (bare.endsWith(QLatin1Char(';'))) {
        bare.chop(1);
        bare = bare.trimmed();
    }
    return bare;
}

bool isSelect(const QString& statement) {
    static const QLatin1String select("select");
    return statement.startsWith(select, Qt::CaseInsensitive) &&
           (statement.size() == select.size() || !statement[select.size()].isLetterOrNumber());
}

unsigned seconds(int value) {
    return value > 0 ? unsigned(value) : 0;
}

unsigned countTimeout(const Connection& connection) {
    return std::max(seconds(connection.commandTimeout()), RecordSet::kCountTimeout);
}

}  // namespace

RecordSet::RecordSet() = default;
RecordSet::~RecordSet() {
    close();
}
RecordSet::RecordSet(RecordSet&&) noexcept = default;
RecordSet& RecordSet::operator=(RecordSet&& other) noexcept {
    if (this != &other) {
        close();
        session_ = std::move(other.session_);
        stream_ = std::move(other.stream_);
        counter_ = std::move(other.counter_);
        count_ = std::move(other.count_);
        whole_ = other.whole_;
        countable_ = std::move(other.countable_);
        connection_ = std::exchange(other.connection_, nullptr);
        waitHook_ = std::move(other.waitHook_);
        columns_ = std::move(other.columns_);
        recordCount_ = other.recordCount_;
        eof_ = other.eof_;
        other.eof_ = true;
        other.recordCount_ = 0;
    }
    return *this;
}

bool RecordSet::isOpen() const {
    return session_ && !session_->closed();
}

namespace {

std::vector<RowStream::Described> describe(MYSQL_RES* result) {
    const int fields = int(mysql_num_fields(result));
    const MYSQL_FIELD* described = mysql_fetch_fields(result);
    std::vector<RowStream::Described> columns(static_cast<size_t>(fields));
    for (int i = 0; i < fields; ++i) {
        columns[size_t(i)].name =
            QString::fromUtf8(described[i].name, qsizetype(described[i].name_length));
        columns[size_t(i)].kind = kindOf(described[i]);
        columns[size_t(i)].singlePrecision = described[i].type == MYSQL_TYPE_FLOAT;
    }
    return columns;
}

}  // namespace

void RecordSet::open(const QString& statement, Connection& connection, Counting counting) {
    start(statement, connection, counting);
    finishOpen();
}

void RecordSet::start(const QString& statement, Connection& connection, Counting counting,
                      bool sentAhead) {
    close();
    if (!connection.isOpen()) {
        throw Error(QStringLiteral("Operation is not allowed when the connection is closed."),
                    QStringLiteral("08003"));
    }
    const QString bare = bareStatement(statement);
    // Statements other than SELECT (SHOW TABLES) have small results, read whole before the first
    // record. A SELECT asked to be counted is counted on a second session with a long read
    // timeout, while its rows stream on the first.
    whole_ = !isSelect(bare);
    const bool countable = !whole_ && counting != Counting::None;
    // The count's session first, so the count is on its way as soon as the rows are; it only
    // serves the progress, so it goes without when the budget of sessions has no room for it,
    // and gives its session up to the rows' statement when that needs it (Connection).
    const bool ahead = sentAhead || counting == Counting::WhenNeeded;
    std::shared_ptr<Session> counter;
    if (countable && !ahead) {
        counter = connection.freeSession(countTimeout(connection), SessionUse::Count);
        if (counter) {
            counter->setBusy(true);
        }
    }
    std::shared_ptr<Session> session;
    try {
        session = connection.freeSession(seconds(connection.commandTimeout()),
                                         ahead ? SessionUse::Ahead : SessionUse::Statement);
    } catch (...) {
        if (counter) {
            counter->setBusy(false);
        }
        throw;
    }
    if (!session) {
        throw Error(QStringLiteral("No session is free for a statement sent ahead of its turn."),
                    QStringLiteral("08004"));
    }
    if (counter && counter->broken()) {
        counter.reset();  // given up to the statement at the budget's end
    }
    session->setBusy(true);
    session_ = session;
    counter_ = counter;
    waitHook_ = connection.waitHook();
    countable_ = countable ? bare.toUtf8() : QByteArray();
    connection_ = counting == Counting::WhenNeeded ? &connection : nullptr;
    // The statement goes out before its count, so the server starts on the rows first; both are
    // sent off this thread, as a TLS session blocks inside the library's calls.
    RowStream::Starter starter = [session, text = statement.toUtf8()] {
        RowStream::Start start;
        session->send(text);
        start.result = session->useResult();
        if (!start.result) {
            return start;  // a statement without rows
        }
        start.fields = describe(start.result.get());
        return start;
    };
    try {
        stream_ = std::make_unique<RowStream>(std::move(session), std::move(starter));
        if (counter_) {
            count_ = std::make_unique<RowCount>(counter_, countable_);
        }
    } catch (...) {
        close();
        throw;
    }
}

void RecordSet::finishOpen() {
    if (!stream_) {
        throw Error(QStringLiteral("Operation is not allowed when the object is closed."),
                    QStringLiteral("HY010"));
    }
    try {
        const RowStream::Start start = stream_->waitStarted(waitHook_, whole_);
        takeColumns(start.fields);
        if (whole_) {
            recordCount_ = stream_->rowsRead();
        }
        advance();
        waitForSmallResult();
    } catch (...) {
        close();
        throw;
    }
    if (connection_ && !eof_ && !stream_->complete()) {
        countLater();
    }
    connection_ = nullptr;
}

// The count of a result that did not arrive whole by its first record. It only serves the
// progress, so a session that cannot be had for it leaves the count unknown: the rows' own read
// reports what is wrong with the server.
void RecordSet::countLater() {
    try {
        counter_ = connection_->freeSession(countTimeout(*connection_), SessionUse::Count);
        if (!counter_) {
            return;  // no room in the budget: the progress counts the rows as they come
        }
        counter_->setBusy(true);
        count_ = std::make_unique<RowCount>(counter_, countable_);
    } catch (const std::exception&) {
        if (counter_) {
            counter_->setBusy(false);
            counter_.reset();
        }
    }
}

// A small result is all there a moment after its first row, and its count soon after: waiting
// that moment gives its first record a known count, as when the count came first. Never longer
// than one slice, and not at all once a chunk's worth of rows has come: a large result streams
// on and takes its count when it arrives.
void RecordSet::waitForSmallResult() {
    constexpr qint64 kEnoughRows = 512;
    constexpr std::chrono::milliseconds kPoll{1};
    if (eof_ || countable_.isEmpty()) {
        return;
    }
    QElapsedTimer waited;
    waited.start();
    while ((!count_ || count_->value() == RowCount::kPending) && !stream_->finished() &&
           stream_->rowsRead() < kEnoughRows && waited.elapsed() < kWaitSlice.count()) {
        if (count_) {
            count_->waitFor(kPoll);
        } else {
            stream_->waitFinishedOr(kEnoughRows, kPoll);
        }
    }
}

qint64 RecordSet::knownRecordCount() const {
    if (!stream_ || whole_) {
        return recordCount_;
    }
    if (count_) {
        const qint64 counted = count_->value();
        if (counted >= 0) {
            return counted;
        }
    }
    return stream_->complete() ? stream_->rowsRead() : -1;
}

bool RecordSet::allRowsArrived() const {
    return stream_ && stream_->complete();
}

qint64 RecordSet::recordCount() {
    if (!stream_ || whole_) {
        return recordCount_;
    }
    if (countable_.isEmpty()) {
        return knownRecordCount();
    }
    // A read that failed or ended already says all there is to say: a count still waiting on
    // a server that stopped answering is not waited for.
    while (count_ && count_->value() == RowCount::kPending && !stream_->finished()) {
        count_->waitFor(kWaitSlice);
        if (count_->value() == RowCount::kPending && waitHook_ && !waitHook_()) {
            giveUp();
        }
    }
    const qint64 known = knownRecordCount();
    if (known >= 0) {
        return known;
    }
    // A result the server could not count is read whole, counting as it goes.
    stream_->waitStarted(waitHook_, true);
    return stream_->rowsRead();
}

void RecordSet::giveUp() {
    const std::shared_ptr<Session> session = session_;
    close();
    // Nothing more may wait on this connection: every later request fails at once.
    session->markCancelled();
    throw Error::cancelled();
}

void RecordSet::takeColumns(const std::vector<RowStream::Described>& fields) {
    columns_.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        columns_[i].name = fields[i].name;
        columns_[i].kind = fields[i].kind;
        columns_[i].literal = literalKindOf(fields[i].kind, fields[i].singlePrecision);
    }
}

void RecordSet::close() {
    if (count_) {
        count_->stop();  // a count still on its way is not needed any more
        count_.reset();
    }
    if (counter_) {
        counter_->setBusy(false);
        counter_.reset();
    }
    if (stream_) {
        if (!stream_->stop()) {
            session_->retire();  // the rest of the result is unread: never reuse the session
        }
        stream_.reset();
    }
    if (session_) {
        session_->setBusy(false);
        session_.reset();
    }
    columns_.clear();
    recordCount_ = 0;
    countable_.clear();
    connection_ = nullptr;
    eof_ = true;
}

void RecordSet::advance() {
    eof_ = true;
    for (Column& column : columns_) {
        column.decoded = false;
    }
    eof_ = !stream_ || !stream_->next(waitHook_);
}

void RecordSet::decode(Column& column, const char* data, qsizetype length) {
    const QByteArrayView bytes(data, length);
    if (column.kind == ValueKind::Bit) {
        // The text protocol sends BIT(n) as its raw bytes, most significant first.
        quint64 number = 0;
        for (char byte : bytes) {
            number = (number << 8) | quint8(byte);
        }
        column.text.setNum(number);
        return;
    }
    column.text.resize(bytes.size());
    // Most values are plain ASCII: widening them in a simple loop costs a quarter of a trip
    // through the UTF-8 decoder, and decoding runs for every value of every record.
    char16_t* out = reinterpret_cast<char16_t*>(column.text.data());
    unsigned char seen = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        seen |= byte;
        out[i] = byte;
    }
    bool valid = true;
    if (seen >= 0x80) {
        utf8_.resetState();
        QChar* end = utf8_.appendToBuffer(column.text.data(), bytes);
        column.text.truncate(end - column.text.constData());
        valid = !utf8_.hasError();
    }
    if (column.kind == ValueKind::Binary && (!valid || bytes.contains('\0'))) {
        // Bytes that are not text are shown as hexadecimal digits.
        column.text =
            QStringLiteral("0x") + QString::fromLatin1(bytes.toByteArray().toHex().toUpper());
    }
}

FieldValue RecordSet::field(int index) {
    Column& column = columns_.at(size_t(index));
    if (eof_) {
        return FieldValue{true, column.kind, QStringView()};
    }
    if (!column.decoded) {
        qsizetype length = 0;
        const char* data = stream_->value(index, &length);
        column.isNull = data == nullptr;
        if (data) {
            decode(column, data, length);
        }
        column.decoded = true;
    }
    return FieldValue{column.isNull, column.kind,
                      column.isNull ? QStringView() : QStringView(column.text)};
}

const char* RecordSet::rawField(int index, qsizetype* length) const {
    *length = 0;
    return eof_ ? nullptr : stream_->value(index, length);
}

void RecordSet::moveNext() {
    if (!isOpen()) {
        throw Error(QStringLiteral("Operation is not allowed when the object is closed."),
                    QStringLiteral("HY010"));
    }
    if (eof_) {
        throw Error(
            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."),
            QStringLiteral("HY109"));
    }
    advance();
}

}  // namespace fs::db
