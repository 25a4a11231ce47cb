#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "core/criteria/Criterion.h"

namespace fs::cli {

// Exit statuses of `fieldsifter search`, as grep has them.
inline constexpr int kHitsFound = 0;
inline constexpr int kNoHits = 1;
inline constexpr int kFailure = 2;

// What `fieldsifter search` was asked to do. Unset login values come from the saved login.
struct SearchArguments {
    std::optional<QString> server;
    std::optional<QString> user;
    std::optional<QString> database;
    std::optional<QString> port;
    std::optional<QString> passwordFile;
    bool askPassword = false;
    // --ssl-mode, --ssl-ca, ..., --max-sessions: (option, value; none for a switch), counted
    // after the option files.
    std::vector<std::pair<QString, std::optional<QString>>> clientOptions;

    std::optional<QString> table;  // none: all tables
    bool allDatabases = false;     // every table of every database the login can read
    QStringList fields;            // empty: every field of the table
    criteria::Criterion criterion = criteria::Criterion::ContainingTabs;
    std::optional<QString> userText;
    bool matchCase = false;
    bool entireRow = false;

    QString csvFile;
    QString textFile;
    bool quiet = false;
    // Standard output gets the statements that return the hits' rows instead of the hits.
    bool select = false;
};

// The arguments read, or what to print and the status to end with (help, or a usage error).
struct ParsedArguments {
    std::optional<SearchArguments> arguments;
    int exitStatus = 0;
    QString text;
    bool toStandardError = false;
};

// Reads the arguments that follow `fieldsifter search`. The window's rules hold: entire rows only
// for one table and the criteria that have an entire-row test, user text exactly for the criteria
// that work with it, fields only for one table.
ParsedArguments parseSearchArguments(const QStringList& arguments);

}  // namespace fs::cli
