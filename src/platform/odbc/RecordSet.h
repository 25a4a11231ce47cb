#pragma once

#include <sql.h>

#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <memory>
#include <vector>

#include "platform/ValueKind.h"
#include "platform/odbc/Connection.h"
#include "platform/odbc/Handle.h"

namespace fs::odbc {

enum class CursorType { ForwardOnly = 0, Static = 3 };
enum class LockType { ReadOnly = 1, Optimistic = 3 };

// One field of the current record: its text as the driver gives it (see ValueKind for the forms),
// valid until the record set moves on.
struct FieldValue {
    bool isNull = true;
    ValueKind kind = ValueKind::Text;
    QStringView text;
};

// The rows of one statement, walked forward one record at a time. Move-only; closes when it goes.
// Text is fetched as UTF-8 (much faster with this driver than wide characters) into buffers that
// are reused from record to record, so walking a result allocates nothing per value. Columns of
// bounded size are bound, so one fetch fills them all; long ones (TEXT, BLOB) are read piece by
// piece after it.
class RecordSet {
public:
    RecordSet();
    ~RecordSet();
    RecordSet(RecordSet&&) noexcept;
    RecordSet& operator=(RecordSet&&) noexcept;

    // Runs `statement` on an open connection and moves to the first record. The driver keeps the
    // whole result on the client, whatever cursor is asked for.
    void open(const QString& statement, Connection& connection,
              CursorType cursorType = CursorType::Static, LockType lockType = LockType::Optimistic);
    bool isOpen() const { return stmt_ && session_ && session_->connected; }
    void close();

    bool eof() const { return eof_; }
    qint64 recordCount() const { return recordCount_; }
    int fieldCount() const { return int(columns_.size()); }
    const QString& fieldName(int index) const { return columns_.at(size_t(index)).name; }
    ValueKind fieldKind(int index) const { return columns_.at(size_t(index)).kind; }
    FieldValue field(int index);
    void moveNext();

private:
    struct Column {
        QString name;
        ValueKind kind = ValueKind::Text;
        SQLSMALLINT cType = 0;
        SQLULEN size = 0;         // the column size the driver describes, in characters or bytes
        std::vector<char> bytes;  // a value read piece by piece; its size is the capacity
        // A column of bounded size is bound: the driver fills this buffer at every fetch.
        bool bound = false;
        std::vector<char> boundBytes;
        SQLLEN boundIndicator = 0;
        const char* data = nullptr;  // the current value, in one of the two buffers
        qsizetype length = 0;
        bool isNull = true;
        bool decoded = false;
        QString text;  // the decoded value, rebuilt in place
    };

    void describeColumns();
    void bindBoundedColumns(SQLHDBC dbc);
    void fetch();
    void readColumn(SQLUSMALLINT number, Column& column);
    void decode(Column& column);

    Handle<SQL_HANDLE_STMT> stmt_;
    std::shared_ptr<const Connection::Session> session_;
    std::vector<Column> columns_;
    qint64 recordCount_ = 0;
    bool eof_ = true;
    QStringDecoder utf8_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

}  // namespace fs::odbc
