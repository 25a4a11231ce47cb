#pragma once

namespace fs {

// How the access layer classifies a field's SQL type. It decides how the raw text the driver
// delivers becomes the value text the record criteria judge.
enum class ValueKind {
    Text,      // CHAR, VARCHAR, TEXT, their wide forms, JSON, ENUM, SET: used unchanged
    Integer,   // TINYINT .. BIGINT, YEAR; the driver's digits with an optional leading '-'
    Decimal,   // DECIMAL, NUMERIC: exact digits with '.' as the decimal point
    Real,      // FLOAT, DOUBLE: the driver's shortest text form with '.' as the decimal point
    Date,      // yyyy-MM-dd
    Time,      // [-]HH:mm:ss, may exceed 24 hours
    DateTime,  // yyyy-MM-dd HH:mm:ss[.ffffff]
    Binary,    // BINARY, VARBINARY, BLOB: the access layer already turned the bytes into text
    Bit,       // BIT: the access layer already turned the bits into an unsigned number
};

}  // namespace fs
