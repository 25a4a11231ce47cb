#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringEncoder>

#include "results/ResultsFileFormat.h"

namespace fs {

// Text for the results files in the locale's encoding, without a byte-order mark. A character the
// encoding cannot represent (an unpaired surrogate, for UTF-8) is written as "?".
class ResultsFileEncoder {
public:
    ResultsFileEncoder();
    void append(QByteArray& out, QStringView text);

private:
    QStringEncoder encoder_;
};

// Writes one results file. The content goes to a temporary file that replaces `path` only when
// all of it has been written, so a failing save leaves an existing file as it was. Every
// operation throws Failure with a description naming the file.
class ResultsFileWriter {
public:
    ResultsFileWriter(const QString& path, ResultsFileFormat format);

    void open();
    void addValue(QStringView value);
    // Writes the end of the file and puts it in place.
    void commit();

private:
    void flush();
    [[noreturn]] void fail(const QString& what);

    QSaveFile file_;
    ResultsFileFormat format_;
    ResultsFileEncoder encoder_;
    QByteArray buffer_;
};

}  // namespace fs
