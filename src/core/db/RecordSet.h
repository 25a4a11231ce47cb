#pragma once

#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <memory>
#include <vector>

#include "core/db/Connection.h"
#include "core/db/RowCount.h"
#include "core/db/RowStream.h"
#include "core/db/SqlText.h"
#include "core/db/ValueKind.h"

namespace fs::db {

// One field of the current record: its text (see ValueKind for the forms), valid until the
// record set moves on.
struct FieldValue {
    bool isNull = true;
    ValueKind kind = ValueKind::Text;
    QStringView text;
};

// The rows of one statement, walked forward one record at a time. Move-only; closes when it goes.
// A SELECT streams: its rows are read as the server sends them (see RowStream), and its exact
// row count comes from a COUNT(*) over the same statement on a second session (see RowCount),
// arriving while the rows already stream. Other statements (SHOW TABLES) are read whole at
// once. Nothing blocks the caller's thread: it waits in slices through the wait hook. Values
// decode into per-field buffers reused from record to record, so walking a result allocates
// nothing per value.
class RecordSet {
public:
    // Seconds the row count of a SELECT may take at least: COUNT(*) of 3 million InnoDB rows
    // takes about 0.6 s, so this covers about a thousand times that. Nothing waits for it but
    // recordCount(), and that gives up as soon as the rows' own read has ended.
    static constexpr unsigned kCountTimeout = 600;

    RecordSet();
    ~RecordSet();
    RecordSet(RecordSet&&) noexcept;
    RecordSet& operator=(RecordSet&&) noexcept;

    // Whether a SELECT's rows are counted by the server beside them, on a session of their own
    // (see knownRecordCount): Now, as the statement goes out; WhenNeeded, only when the rows have
    // not all arrived by the first record, for statements sent ahead of their turn, most of
    // whose results are small (the connection must then last until finishOpen() has returned).
    // Without a count the records are known in number once all have arrived.
    enum class Counting { None, Now, WhenNeeded };

    // Runs `statement` on an open connection and moves to the first record. While it waits for
    // rows it calls the connection's wait hook (see Connection::setWaitHook).
    void open(const QString& statement, Connection& connection, Counting counting = Counting::None);
    // open() in two halves, so that the server can work on a statement while the caller is busy
    // with another result: start() sends it (after logging in a session when none is free) and
    // returns, finishOpen() waits for its first record and throws what failed. A statement
    // `ahead` of its turn (as one counted WhenNeeded is) leaves the connection's last session to
    // the statements at their turns, and throws when no other is free.
    void start(const QString& statement, Connection& connection, Counting counting = Counting::None,
               bool ahead = false);
    void finishOpen();
    bool isOpen() const;
    // Stops reading at once, even in the middle of a long result.
    void close();

    bool eof() const { return eof_; }
    // The exact number of records; waits for a count through the hook while it is on its way,
    // and once the rows' read has failed gives the records read before the failure. Without a
    // count, as knownRecordCount().
    qint64 recordCount();
    // The number of records if it is known by now (counted by the server, or every row has
    // arrived), else -1. Cheap enough for every record.
    qint64 knownRecordCount() const;
    // Whether every row has arrived at the reader, so the server has nothing more to send for
    // this result.
    bool allRowsArrived() const;
    int fieldCount() const { return int(columns_.size()); }
    const QString& fieldName(int index) const { return columns_.at(size_t(index)).name; }
    ValueKind fieldKind(int index) const { return columns_[size_t(index)].kind; }
    FieldValue field(int index);
    // The current record's value of field `index` as the server sent it (nullptr for NULL), and
    // how to write it back as a literal.
    const char* rawField(int index, qsizetype* length) const;
    LiteralKind fieldLiteralKind(int index) const { return columns_[size_t(index)].literal; }
    void moveNext();

private:
    struct Column {
        QString name;
        ValueKind kind = ValueKind::Text;
        LiteralKind literal = LiteralKind::Text;
        bool decoded = false;
        bool isNull = true;
        QString text;  // the decoded value, rebuilt in place
    };

    void waitForSmallResult();
    void countLater();
    [[noreturn]] void giveUp();
    void takeColumns(const std::vector<RowStream::Described>& fields);
    void advance();
    void decode(Column& column, const char* data, qsizetype length);

    std::shared_ptr<Session> session_;
    std::unique_ptr<RowStream> stream_;
    std::shared_ptr<Session> counter_;
    std::unique_ptr<RowCount> count_;
    bool whole_ = false;    // read whole before the first record: a statement other than SELECT
    QByteArray countable_;  // the SELECT to count; empty when the count is the rows read
    Connection* connection_ = nullptr;  // for a count asked for only when needed
    WaitHook waitHook_;
    std::vector<Column> columns_;
    qint64 recordCount_ = 0;
    bool eof_ = true;
    QStringDecoder utf8_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

}  // namespace fs::db
