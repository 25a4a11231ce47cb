-- The demo database: small tables full of awkward values (tabs, CR LF, lone LF, NULLs, empty
-- strings, edge blanks, non-ASCII text, binary bytes, an oddly named table) and one table of a
-- few thousand generated rows. scripts/demo loads it; any utf8mb4 client can load it by hand:
--   mariadb --default-character-set=utf8mb4 < scripts/demo-data.sql
-- It drops and recreates the database, so loading it again gives the same data.

SET NAMES utf8mb4;
DROP DATABASE IF EXISTS fieldsifter_demo;
CREATE DATABASE fieldsifter_demo CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
USE fieldsifter_demo;

-- People and their contact data; every column holds some trouble.
CREATE TABLE customers (
    id INT PRIMARY KEY,
    name VARCHAR(100) NULL,
    city VARCHAR(100) NULL,
    phone VARCHAR(30) NULL,
    notes TEXT NULL,
    balance DECIMAL(10, 2) NULL,
    joined DATE NULL
) ENGINE = InnoDB;

INSERT INTO customers VALUES
    (1, 'Alice Martin', 'Paris', '0145236789', 'Prefers email', 12.50, '2019-03-14'),
    (2, 'Bob\tTabbed', 'Lyon', '', 'Tab inside the name', -5.00, '2020-01-01'),
    (3, '  Chloé Dubois', 'Marseille  ', '+33 4 91 00 00 00', 'Leading blanks in the name, trailing in the city', 0.00, NULL),
    (4, 'Dave Carriage', NULL, NULL, 'First line\r\nSecond line', NULL, '2021-07-30'),
    (5, 'Eve Linefeed', '', '5551234', 'Line one\nLine two', 100.00, '2022-12-31'),
    (6, '山田 太郎', '東京', '0312345678', '日本語のメモ', 2500.75, '2018-05-05'),
    (7, 'Zoë 🎉 Party', 'Zürich', 'n/a', 'Emoji in the name 😀', 12.50, '2024-02-29'),
    (8, 'LETTERSONLY', 'letters', 'abcdef', 'onlyletters', 1.00, '2000-01-01'),
    (9, '12345', '67890', '0000', '42', 99999999.99, '1999-12-31'),
    (10, '', '', '', '', NULL, NULL),
    (11, NULL, NULL, NULL, NULL, NULL, NULL),
    (12, ' ', '\t', ' \t ', 'Ends with a tab\t', -0.01, '1970-01-01'),
    (13, 'Ünïcödé Çàfé', 'São Paulo', '١٢٣', 'Arabic-Indic digits in the phone', 7.25, '2023-06-15'),
    (14, 'Mixed 123 abc', 'Köln\r\n', '12.5', '-5', 3.14, '2010-10-10');

-- Orders: decimals, negative numbers, dates and times, an enumeration.
CREATE TABLE orders (
    id INT PRIMARY KEY,
    customer_id INT NULL,
    ordered_on DATE NULL,
    shipped_at DATETIME NULL,
    quantity INT NULL,
    unit_price DECIMAL(10, 2) NULL,
    discount DOUBLE NULL,
    status ENUM('open', 'shipped', 'cancelled') NULL,
    comment VARCHAR(200) NULL
) ENGINE = InnoDB;

INSERT INTO orders VALUES
    (1, 1, '2024-01-05', '2024-01-07 09:30:00', 3, 12.50, 0.1, 'shipped', 'Leave at the door'),
    (2, 2, '2024-01-06', NULL, -5, 4.00, 12.5, 'open', 'Returned: quantity is negative'),
    (3, 6, '2024-02-29', '2024-03-01 23:59:59', 10, 1000.00, -5, 'shipped', '配達済み'),
    (4, 7, '2024-03-10', NULL, 1, 0.99, 0, 'cancelled', 'Cancelled 🙁'),
    (5, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    (6, 4, '2023-12-24', '2023-12-27 08:00:00', 2, 19.95, 0.25, 'shipped', 'Gift wrap\r\nNo invoice in the box'),
    (7, 9, '2023-11-11', NULL, 12, 12.5, -0.5, 'open', ''),
    (8, 12, '2022-07-04', '2022-07-05 12:00:00', 7, -5, 1e20, 'shipped', '  padded comment  ');

-- Measurements of several column types, as the driver turns them into text.
CREATE TABLE sensor_readings (
    id INT PRIMARY KEY,
    taken_on DATE NULL,
    taken_at TIME NULL,
    reading DOUBLE NULL,
    counter BIGINT NULL,
    ok BOOL NULL,
    flags BIT(8) NULL,
    made YEAR NULL
) ENGINE = InnoDB;

INSERT INTO sensor_readings VALUES
    (1, '2024-05-01', '13:45:59', 12.5, 9007199254740993, TRUE, b'00000101', 2024),
    (2, '2024-05-02', '-01:02:03', -5, -42, FALSE, b'11111111', 1999),
    (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    (4, '2024-05-04', '100:00:00', 0.1, 0, TRUE, b'00000000', 2000);

-- Files: bytes that are not text (a NUL, invalid UTF-8), text kept in a blob, an empty blob.
CREATE TABLE attachments (
    id INT PRIMARY KEY,
    file_name VARCHAR(100) NULL,
    mime_type VARCHAR(50) NULL,
    content BLOB NULL
) ENGINE = InnoDB;

INSERT INTO attachments VALUES
    (1, 'logo.png', 'image/png', X'89504E470D0A1A0A0000000D49484452'),
    (2, 'raw.bin', 'application/octet-stream', X'00FF10FE0D0A0900'),
    (3, 'readme.txt', 'text/plain', 'Plain text kept in a blob: café 日本'),
    (4, 'empty.dat', 'application/octet-stream', X''),
    (5, 'missing.dat', NULL, NULL);

-- A name with a blank, backquotes and non-ASCII letters, and a column named the same way.
CREATE TABLE `Café ``Spezial`` Menü` (
    `Nr` INT PRIMARY KEY,
    `Gericht` VARCHAR(100) NULL,
    `Größe ``cm``` VARCHAR(20) NULL
) ENGINE = InnoDB;

INSERT INTO `Café ``Spezial`` Menü` VALUES
    (1, 'Crème brûlée', '12.5'),
    (2, 'Smørrebrød\twith a tab', ' 30 '),
    (3, 'Ramen ラーメン', NULL),
    (4, '', '-5');

-- A table without rows.
CREATE TABLE archive_empty (
    id INT PRIMARY KEY,
    note VARCHAR(100) NULL
) ENGINE = InnoDB;

-- A few thousand generated rows; now and then a value carries a tab, a line break, a NULL, an
-- empty string or non-ASCII text.
CREATE TABLE event_log (
    id INT PRIMARY KEY,
    logged_at DATETIME NOT NULL,
    level VARCHAR(10) NOT NULL,
    source VARCHAR(40) NULL,
    message VARCHAR(200) NULL,
    code VARCHAR(12) NULL,
    amount DECIMAL(12, 2) NULL
) ENGINE = InnoDB;

SET SESSION max_recursive_iterations = 10000;
INSERT INTO event_log (id, logged_at, level, source, message, code, amount)
WITH RECURSIVE counter (n) AS (
    SELECT 1
    UNION ALL
    SELECT n + 1 FROM counter WHERE n < 5000
)
SELECT
    n,
    TIMESTAMP '2024-01-01 00:00:00' + INTERVAL (n * 97) MINUTE,
    ELT(1 + n % 4, 'INFO', 'DEBUG', 'WARN', 'ERROR'),
    ELT(1 + n % 5, 'billing', 'shipping', 'import', 'Zürich-Sync', 'バッチ'),
    CASE
        WHEN n % 97 = 0 THEN CONCAT('Column\tshift in record ', n)
        WHEN n % 250 = 0 THEN CONCAT('Multi-line\r\nmessage ', n)
        WHEN n % 333 = 0 THEN CONCAT('Lone line feed\nmessage ', n)
        WHEN n % 400 = 0 THEN ''
        WHEN n % 450 = 0 THEN NULL
        WHEN n % 500 = 0 THEN CONCAT('  padded message ', n, '  ')
        WHEN n % 600 = 0 THEN CONCAT('Exportación terminée ✅ ', n)
        ELSE CONCAT('Processed batch ', n, ' of 5000')
    END,
    CASE
        WHEN n % 50 = 0 THEN NULL
        WHEN n % 7 = 0 THEN ELT(1 + n % 3, 'ABC', 'xyz', 'Qwerty')
        ELSE LPAD(n * 37 % 100000, 5, '0')
    END,
    CASE WHEN n % 11 = 0 THEN -(n % 100) / 4 ELSE (n % 1000) / 8 END
FROM counter;
