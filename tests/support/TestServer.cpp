#include "support/TestServer.h"

#include <QAtomicInt>
#include <QCoreApplication>

#include "core/db/Connection.h"
#include "core/db/RecordSet.h"

namespace fs::test {
namespace {

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

}  // namespace

bool TestServer::available() {
    return !env("FIELDSIFTER_TEST_PORT").isEmpty();
}
QString TestServer::host() {
    return env("FIELDSIFTER_TEST_HOST");
}
QString TestServer::port() {
    return env("FIELDSIFTER_TEST_PORT");
}

ConnectionProfile TestServer::adminProfile(const QString& database) {
    return ConnectionProfile{host(), env("FIELDSIFTER_TEST_ADMIN_USER"),
                             env("FIELDSIFTER_TEST_ADMIN_PASSWORD"), database, port()};
}

void TestServer::exec(const QStringList& statements, const QString& database) {
    db::Connection connection;
    connection.open(BuildConnectionString(adminProfile(database)));
    for (const QString& statement : statements) {
        db::RecordSet result = connection.execute(statement);
    }
}

QString TestServer::createDatabase(const QString& prefix) {
    static QAtomicInt counter;
    const QString name = QStringLiteral("%1_%2_%3")
                             .arg(prefix)
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter.fetchAndAddRelaxed(1));
    exec({QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted(name)),
          QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
              .arg(quoted(name))});
    return name;
}

void TestServer::createReader(const QString& user, const QString& password,
                              const QString& database) {
    QStringList statements;
    for (const char* host : {"127.0.0.1", "localhost"}) {
        const QString account = literal(user) + QLatin1Char('@') + literal(QLatin1String(host));
        statements
            << QStringLiteral("DROP USER IF EXISTS %1").arg(account)
            << QStringLiteral("CREATE USER %1 IDENTIFIED BY %2").arg(account, literal(password))
            << QStringLiteral("GRANT SELECT ON %1.* TO %2").arg(quoted(database), account);
    }
    exec(statements);
}

QString TestServer::quoted(const QString& name) {
    QString text = name;
    text.replace(QLatin1String("`"), QLatin1String("``"));
    return QLatin1Char('`') + text + QLatin1Char('`');
}

QString TestServer::literal(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    escaped.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

}  // namespace fs::test
