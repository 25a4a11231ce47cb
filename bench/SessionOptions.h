#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <optional>

// How the sessions of this process log in, set through a ~/.my.cnf in a HOME of the benchmark's
// own, as a user would: in plain text or with TLS whenever the server offers it, and compressed,
// not compressed or as the program's rule decides. The floor's `mariadb` client is told the same
// on its command line.
struct SessionOptions {
    bool plainText = false;
    std::optional<bool> compress;  // none: the program's rule

    QByteArray optionText() const {
        QByteArray text = "[fieldsifter]\n";
        if (plainText) {
            text += "ssl-enforce=0\n";
        }
        if (compress) {
            text += *compress ? "compress\n" : "skip-compress\n";
        }
        return text;
    }
};

// Puts `options` in force for every later login of this process and of its children.
inline bool useSessionOptions(const SessionOptions& options) {
    static QTemporaryDir home;
    QFile file(home.filePath(QStringLiteral(".my.cnf")));
    if (!home.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(options.optionText()) < 0) {
        return false;
    }
    qputenv("HOME", home.path().toLocal8Bit());
    return true;
}
