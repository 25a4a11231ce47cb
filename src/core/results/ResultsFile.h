#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringEncoder>
#include <memory>

#include "core/VisibleText.h"
#include "core/results/ResultsFileFormat.h"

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
// all of it has been written, so a failing save leaves an existing file as it was. Two targets
// are written in place instead: an existing file whose folder the user cannot write to (no
// temporary file can be made there), and a target that is not a regular file (a device or a
// FIFO), which must never be replaced by one. Every operation throws Failure with a description
// naming the file and what went wrong.
class ResultsFileWriter {
public:
    ResultsFileWriter(const QString& path, ResultsFileFormat format);
    ~ResultsFileWriter();
    ResultsFileWriter(const ResultsFileWriter&) = delete;
    ResultsFileWriter& operator=(const ResultsFileWriter&) = delete;

    void open();
    // Whether the open target is a terminal (a device such as /dev/stdout can be one).
    bool atTerminal() const;
    // From now on the control characters of the values are shown as escapes (see visibleText),
    // so a terminal shows them rather than obeys them.
    void showControls() { controls_ = Controls::Shown; }
    void addValue(QStringView value);
    // Writes the end of the file and puts it in place.
    void commit();

private:
    void flush();
    [[noreturn]] void fail(const QString& what);

    QString path_;
    // A QSaveFile for regular files, a plain QFile for devices and FIFOs.
    std::unique_ptr<QFileDevice> file_;
    ResultsFileFormat format_;
    ResultsFileEncoder encoder_;
    QByteArray buffer_;
    Controls controls_ = Controls::Kept;
    QString shown_;
};

}  // namespace fs
