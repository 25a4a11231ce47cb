#pragma once

#include <QString>
#include <QStringList>

namespace fs {

// The databases "Search all databases" looks in: every one the server lists for the login (its
// SHOW DATABASES), in that order, except the server's own catalogues, unless the login's own
// database is one of them.
QStringList searchableDatabases(const QStringList& listed, const QString& loginDatabase);

}  // namespace fs
