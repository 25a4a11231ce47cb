#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "cli/LoginSettings.h"
#include "core/criteria/Criterion.h"
#include "core/db/OptionFiles.h"

namespace fs::cli {

// Exit statuses of `fieldsifter search`, as grep has them.
inline constexpr int kHitsFound = 0;
inline constexpr int kNoHits = 1;
inline constexpr int kFailure = 2;

// What `fieldsifter search` was asked to do. Login values it does not name come from the
// saved login, the option files and the environment (see LoginSettings.h).
struct SearchArguments {
    CommandLineLogin login;  // -h, -P, -u, -p..., -D, -S, --protocol
    std::optional<QString> passwordFile;
    bool askPassword = false;  // -p or --password without a value
    bool noSavedLogin = false;
    db::OptionFileChoice optionFiles;
    bool printDefaults = false;  // print the login's settings and where they come from, and exit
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
    bool json = false;  // each hit as a JSON line on standard output, as it comes
};

// The arguments read, or what to print and the status to end with (help, or a usage error).
struct ParsedArguments {
    std::optional<SearchArguments> arguments;
    int exitStatus = 0;
    QString text;
    bool toStandardError = false;
};

// The word of -p and --password that holds a password given on the command line, from the first
// character of the password: what the caller overwrites in the process's arguments. -1: none.
qsizetype passwordOffset(const char* argument);

// Reads the arguments that follow `fieldsifter search`. The window's rules hold: entire rows only
// for one table and the criteria that have an entire-row test, user text exactly for the criteria
// that work with it, fields only for one table.
ParsedArguments parseSearchArguments(const QStringList& arguments);

}  // namespace fs::cli
