#include "platform/odbc/RecordSet.h"

#include <sqlext.h>

#include "platform/odbc/Connection.h"
#include "platform/odbc/OdbcError.h"

namespace fs::odbc {
namespace {

constexpr size_t kInitialBufferSize = 256;
// Columns up to this size are bound; a longer one would cost more memory than it saves time.
constexpr SQLULEN kLargestBoundColumn = 2048;
// Room for the text of any number, date or time, whatever size the driver describes.
constexpr size_t kSmallestBoundBuffer = 64;
// A UTF-8 character takes up to four bytes.
constexpr SQLULEN kBytesPerCharacter = 4;

ValueKind kindOfSqlType(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return ValueKind::Integer;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return ValueKind::Decimal;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return ValueKind::Real;
        case SQL_TYPE_DATE:
        case SQL_DATE:
            return ValueKind::Date;
        case SQL_TYPE_TIME:
        case SQL_TIME:
            return ValueKind::Time;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            return ValueKind::DateTime;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return ValueKind::Binary;
        case SQL_BIT:
            return ValueKind::Bit;
        default:
            return ValueKind::Text;
    }
}

QString typeName(SQLHSTMT stmt, SQLUSMALLINT column) {
    SQLWCHAR name[64] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, column, SQL_DESC_TYPE_NAME, name, sizeof(name),
                                        &length, nullptr))) {
        return QString();
    }
    const auto units =
        std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), std::size(name) - 1);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), units).toLower();
}

}  // namespace

RecordSet::RecordSet() = default;
RecordSet::~RecordSet() {
    close();
}
RecordSet::RecordSet(RecordSet&&) noexcept = default;
RecordSet& RecordSet::operator=(RecordSet&&) noexcept = default;

void RecordSet::open(const QString& statement, Connection& connection, CursorType cursorType,
                     LockType lockType) {
    Q_UNUSED(lockType);  // results are only ever read
    close();
    if (!connection.isOpen()) {
        throw Error(QStringLiteral("Operation is not allowed when the connection is closed."),
                    QStringLiteral("08003"));
    }
    SQLHDBC dbc = connection.nativeHandle();
    SQLHANDLE stmt = SQL_NULL_HANDLE;
    check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
    Handle<SQL_HANDLE_STMT> handle(stmt);
    if (cursorType == CursorType::Static) {
        SQLSetStmtAttrW(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC),
                        0);
    }
    SQLSetStmtAttrW(stmt, SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(SQLULEN(connection.commandTimeout())), 0);
    const std::u16string text = statement.toStdU16String();
    check(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())),
                         SQLINTEGER(text.size())),
          SQL_HANDLE_STMT, stmt, "SQLExecDirect");
    stmt_ = std::move(handle);
    session_ = connection.session();
    try {
        describeColumns();
        bindBoundedColumns(dbc);
        SQLLEN rows = 0;
        check(SQLRowCount(stmt, &rows), SQL_HANDLE_STMT, stmt, "SQLRowCount");
        recordCount_ = rows < 0 ? 0 : qint64(rows);
        fetch();
    } catch (...) {
        close();
        throw;
    }
}

void RecordSet::close() {
    if (stmt_ && session_ && session_->connected) {
        stmt_.reset();
    } else {
        stmt_.release();  // freed with its connection
    }
    session_.reset();
    columns_.clear();
    recordCount_ = 0;
    eof_ = true;
}

void RecordSet::describeColumns() {
    SQLHSTMT stmt = stmt_.get();
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(stmt, &count), SQL_HANDLE_STMT, stmt, "SQLNumResultCols");
    columns_.resize(size_t(count));
    for (SQLSMALLINT i = 0; i < count; ++i) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        check(SQLDescribeColW(stmt, SQLUSMALLINT(i + 1), name, SQLSMALLINT(std::size(name)),
                              &nameLength, &sqlType, &size, &digits, &nullable),
              SQL_HANDLE_STMT, stmt, "SQLDescribeCol");
        Column& column = columns_[size_t(i)];
        column.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                         std::min<qsizetype>(nameLength, std::size(name) - 1));
        column.kind = kindOfSqlType(sqlType);
        if (column.kind == ValueKind::Binary && typeName(stmt, SQLUSMALLINT(i + 1)) == "bit") {
            column.kind = ValueKind::Bit;  // BIT(n) with n > 1 is described as binary
        }
        // Binary data and bits do not survive the driver's text conversion; fetch the bytes.
        column.cType = (column.kind == ValueKind::Binary || column.kind == ValueKind::Bit)
                           ? SQL_C_BINARY
                           : SQL_C_CHAR;
        column.size = size;
        column.bytes.resize(kInitialBufferSize);
    }
}

void RecordSet::bindBoundedColumns(SQLHDBC dbc) {
    // Reading the rest of a value that overflows its bound buffer needs SQLGetData on bound
    // columns and in any order; without that every column is read piece by piece.
    SQLUINTEGER extensions = 0;
    if (!SQL_SUCCEEDED(
            SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr)) ||
        (extensions & (SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND)) !=
            (SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND)) {
        return;
    }
    SQLHSTMT stmt = stmt_.get();
    for (size_t i = 0; i < columns_.size(); ++i) {
        Column& column = columns_[i];
        if (column.size == 0 || column.size > kLargestBoundColumn) {
            continue;
        }
        const SQLULEN bytes =
            column.cType == SQL_C_CHAR ? column.size * kBytesPerCharacter + 1 : column.size + 1;
        column.boundBytes.resize(std::max<size_t>(kSmallestBoundBuffer, size_t(bytes)));
        check(SQLBindCol(stmt, SQLUSMALLINT(i + 1), column.cType, column.boundBytes.data(),
                         SQLLEN(column.boundBytes.size()), &column.boundIndicator),
              SQL_HANDLE_STMT, stmt, "SQLBindCol");
        column.bound = true;
    }
}

void RecordSet::fetch() {
    SQLHSTMT stmt = stmt_.get();
    if (!stmt || columns_.empty()) {
        eof_ = true;
        return;
    }
    eof_ = check(SQLFetch(stmt), SQL_HANDLE_STMT, stmt, "SQLFetch") == SQL_NO_DATA;
    if (eof_) {
        return;
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
        Column& column = columns_[i];
        if (!column.bound) {
            readColumn(SQLUSMALLINT(i + 1), column);
            continue;
        }
        column.decoded = false;
        column.isNull = column.boundIndicator == SQL_NULL_DATA;
        const SQLLEN room = SQLLEN(column.boundBytes.size()) - (column.cType == SQL_C_CHAR ? 1 : 0);
        if (column.isNull) {
            column.length = 0;
        } else if (column.boundIndicator == SQL_NO_TOTAL || column.boundIndicator > room) {
            readColumn(SQLUSMALLINT(i + 1), column);  // longer than described: read it whole
        } else {
            column.data = column.boundBytes.data();
            column.length = qsizetype(column.boundIndicator);
        }
    }
}

void RecordSet::readColumn(SQLUSMALLINT number, Column& column) {
    SQLHSTMT stmt = stmt_.get();
    // Character data comes with a terminating NUL that takes one byte of every piece.
    const size_t terminator = column.cType == SQL_C_CHAR ? 1 : 0;
    column.decoded = false;
    column.length = 0;
    size_t offset = 0;
    for (;;) {
        SQLLEN indicator = 0;
        const size_t room = column.bytes.size() - offset;
        const SQLRETURN rc =
            check(SQLGetData(stmt, number, column.cType, column.bytes.data() + offset, SQLLEN(room),
                             &indicator),
                  SQL_HANDLE_STMT, stmt, "SQLGetData");
        if (rc == SQL_NO_DATA) {
            break;
        }
        if (indicator == SQL_NULL_DATA) {
            column.isNull = true;
            return;
        }
        column.isNull = false;
        const size_t written = room - terminator;
        if (indicator != SQL_NO_TOTAL && size_t(indicator) <= written) {
            offset += size_t(indicator);
            break;
        }
        // Truncated: keep what came and make room for the rest.
        offset += written;
        const size_t remaining =
            indicator == SQL_NO_TOTAL ? column.bytes.size() : size_t(indicator) - written;
        column.bytes.resize(offset + remaining + terminator + 1);
    }
    column.data = column.bytes.data();
    column.length = qsizetype(offset);
}

void RecordSet::decode(Column& column) {
    const QByteArrayView bytes(column.data, column.length);
    column.decoded = true;
    if (column.kind == ValueKind::Bit) {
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
    if (eof_ || column.isNull) {
        return FieldValue{true, column.kind, QStringView()};
    }
    if (!column.decoded) {
        decode(column);
    }
    return FieldValue{false, column.kind, column.text};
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
    fetch();
}

}  // namespace fs::odbc
