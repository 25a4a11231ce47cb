#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace fs::test {

// A HOME of the test's own whose ~/.my.cnf holds `options`, for as long as it lives.
class OptionHome {
public:
    explicit OptionHome(const QString& options) : saved_(qgetenv("HOME")) {
        QFile file(dir_.filePath(".my.cnf"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(options.toUtf8());
        }
        qputenv("HOME", dir_.path().toLocal8Bit());
    }
    ~OptionHome() { qputenv("HOME", saved_); }
    OptionHome(const OptionHome&) = delete;
    OptionHome& operator=(const OptionHome&) = delete;

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};

}  // namespace fs::test
