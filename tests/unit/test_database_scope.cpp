#include <QtTest>

#include "core/discovery/DatabaseScope.h"

class DatabaseScopeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void searchedDatabases_data() {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("loginDatabase");
        QTest::addColumn<QStringList>("searched");
        const QStringList server = {"information_schema", "b",   "mysql", "a",
                                    "performance_schema", "sys", "MySQL", "sys2"};
        QTest::newRow("catalogues left out, order kept")
            << server << "b" << QStringList({"b", "a", "MySQL", "sys2"});
        QTest::newRow("the login's own catalogue searched")
            << server << "mysql" << QStringList({"b", "mysql", "a", "MySQL", "sys2"});
        QTest::newRow("no database in the login")
            << QStringList({"sys", "x"}) << "" << QStringList({"x"});
        QTest::newRow("nothing listed") << QStringList() << "a" << QStringList();
    }
    void searchedDatabases() {
        QFETCH(QStringList, listed);
        QFETCH(QString, loginDatabase);
        QFETCH(QStringList, searched);
        QCOMPARE(fs::searchableDatabases(listed, loginDatabase), searched);
    }
};

QTEST_GUILESS_MAIN(DatabaseScopeTest)
#include "test_database_scope.moc"
