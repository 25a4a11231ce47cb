#include <QtTest>

#include "core/db/ConnectionAttributes.h"
#include "core/db/Error.h"
#include "core/login/ConnectionString.h"

using fs::BuildConnectionString;
using fs::ConnectionProfile;
Q_DECLARE_METATYPE(fs::ConnectionProfile)

class ConnectionStringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsTheFixedFormat_data() {
        QTest::addColumn<ConnectionProfile>("profile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typical") << ConnectionProfile{"localhost", "reader", "", "shop", "3306"}
                                 << "DRIVER={MySQL ODBC 5.1 Driver};SERVER=localhost;USER=reader;"
                                    "PASSWORD=;DATABASE=shop;PORT=3306;";
        QTest::newRow("all empty") << ConnectionProfile{}
                                   << "DRIVER={MySQL ODBC 5.1 Driver};SERVER=;USER=;PASSWORD=;"
                                      "DATABASE=;PORT=;";
        QTest::newRow("port not a number")
            << ConnectionProfile{"db", "u", "p", "d", "abc"}
            << "DRIVER={MySQL ODBC 5.1 Driver};SERVER=db;USER=u;PASSWORD=p;DATABASE=d;PORT=abc;";
        QTest::newRow("blanks kept") << ConnectionProfile{" db ", "u ", " p", "d", " 3306"}
                                     << "DRIVER={MySQL ODBC 5.1 Driver};SERVER={ db };USER={u };"
                                        "PASSWORD={ p};DATABASE=d;PORT={ 3306};";
        QTest::newRow("inner blank, tab at the end")
            << ConnectionProfile{"h", "a b", "pw\t", "d", "1"}
            << "DRIVER={MySQL ODBC 5.1 Driver};SERVER=h;USER=a b;PASSWORD={pw\t};DATABASE=d;"
               "PORT=1;";
        QTest::newRow("non-ASCII and = unchanged")
            << ConnectionProfile{"h", "jürgen", "a=b", "日本", "1"}
            << "DRIVER={MySQL ODBC 5.1 Driver};SERVER=h;USER=jürgen;PASSWORD=a=b;DATABASE=日本;"
               "PORT=1;";
    }
    void buildsTheFixedFormat() {
        QFETCH(ConnectionProfile, profile);
        QFETCH(QString, expected);
        QCOMPARE(BuildConnectionString(profile), expected);
    }

    void bracesValuesThatCouldBreakTheString_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("pair");
        QTest::newRow("injected pair") << "x;DATABASE=other"
                                       << "PASSWORD={x;DATABASE=other};";
        QTest::newRow("closing brace doubled") << "x;y}z{w"
                                               << "PASSWORD={x;y}}z{w};";
        QTest::newRow("lone opening brace") << "{abc"
                                            << "PASSWORD={{abc};";
        QTest::newRow("lone closing brace") << "ab}"
                                            << "PASSWORD={ab}}};";
        QTest::newRow("edge blanks") << " pw "
                                     << "PASSWORD={ pw };";
    }
    void bracesValuesThatCouldBreakTheString() {
        QFETCH(QString, password);
        QFETCH(QString, pair);
        const QString text = BuildConnectionString({"h", "u", password, "d", "1"});
        QVERIFY2(text.contains(";" + pair + "DATABASE=d;"), qPrintable(text));
        // The driver-side reading of the string gives back the password and the real database.
        const fs::db::ConnectionAttributes read = fs::db::readConnectionString(text);
        QCOMPARE(read.password, password);
        QCOMPARE(read.database, QString("d"));
    }

    void readsAttributesBack() {
        const QString text = BuildConnectionString({"db.example", "u", "p", "d", " 3307"});
        // The port keeps its blank in braces; the driver reads the number.
        QVERIFY2(text.contains(";PORT={ 3307}"), qPrintable(text));
        const fs::db::ConnectionAttributes read = fs::db::readConnectionString(text);
        QCOMPARE(read.server, QString("db.example"));
        QCOMPARE(read.port, 3307u);
        QCOMPARE(read.user, QString("u"));
    }

    void readsConnectionStringsLikeADriverManager() {
        const auto read = fs::db::readConnectionString(
            "driver = MySQL ODBC 5.1 Driver ;Server= db.example ;user=u;"
            "PASSWORD={ a;b}}c{ };Database=d;PORT= 3307 ;");
        QCOMPARE(read.server, QString("db.example"));
        QCOMPARE(read.user, QString("u"));
        QCOMPARE(read.password, QString(" a;b}c{ "));  // braced: blanks and separators kept
        QCOMPARE(read.database, QString("d"));
        QCOMPARE(read.port, 3307u);
        QCOMPARE(fs::db::readConnectionString("DRIVER={MySQL ODBC 5.1 Driver};PORT=;").port, 0u);

        for (const char* text : {"DRIVER={MariaDB Unicode};SERVER=h;", "SERVER=h;PORT=1;"}) {
            try {
                fs::db::readConnectionString(text);
                QFAIL(text);
            } catch (const fs::db::Error& error) {
                QVERIFY2(error.description().contains("MySQL ODBC 5.1 Driver"), text);
            }
        }
        try {
            fs::db::readConnectionString("DRIVER={MySQL ODBC 5.1 Driver};PORT=abc;");
            QFAIL("a port that is not a number was accepted");
        } catch (const fs::db::Error& error) {
            QVERIFY2(error.description().contains("'abc'"), qPrintable(error.description()));
        }
    }
};

QTEST_GUILESS_MAIN(ConnectionStringTest)
#include "test_connection_string.moc"
