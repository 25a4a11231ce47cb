#pragma once

#include <QString>
#include <QStringList>

// The benchmarks' mixed table `t`: 8 columns (varchar, int, decimal, datetime, text with NULLs,
// tabs in one row of a thousand and CR LF, non-ASCII city names), `rows` rows from the sequence
// engine. The statements create it (or `table`) in an existing database without it.
inline QStringList mixedTableStatements(qint64 rows, const QString& table = QStringLiteral("t")) {
    return {
        "CREATE TABLE " + table +
            " (id INT PRIMARY KEY, name VARCHAR(40), code VARCHAR(16), qty INT, "
            "price DECIMAL(10,2), created DATETIME, note TEXT, city VARCHAR(30))",
        "INSERT INTO " + table +
            QStringLiteral(
                " SELECT seq, CONCAT('name ', seq), "
                "CONCAT('C', LPAD(seq MOD 100000, 6, '0')), seq MOD 1000, (seq MOD 100000) / 100, "
                "'2024-01-01 00:00:00' + INTERVAL seq SECOND, "
                "CASE WHEN seq MOD 10 = 0 THEN NULL "
                "WHEN seq MOD 1000 = 1 THEN CONCAT('tab\\there ', seq) "
                "WHEN seq MOD 1000 = 2 THEN CONCAT('line\\r\\nbreak ', seq) "
                "ELSE CONCAT('plain note ', seq) END, "
                "ELT(1 + seq MOD 4, 'Zürich', 'Köln', '東京', 'Lyon') FROM seq_1_to_%1")
                .arg(rows)};
}
