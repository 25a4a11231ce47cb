#include "core/results/ResultsFile.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/Failure.h"

namespace fs {
namespace {

// Bytes collected before they are handed to the file.
constexpr qsizetype kFlushBytes = 256 * 1024;

QString withoutUnpairedSurrogates(QStringView text) {
    QString clean = text.toString();
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean.at(i);
        if (c.isHighSurrogate() && i + 1 < clean.size() && clean.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            clean[i] = u'?';
        }
    }
    return clean;
}

}  // namespace

ResultsFileEncoder::ResultsFileEncoder() : encoder_(QStringEncoder::System) {}

void ResultsFileEncoder::append(QByteArray& out, QStringView text) {
    // The encoder would write its own replacement character for an unpaired surrogate, and keep a
    // trailing high surrogate to pair it with the next value's text.
    if (!text.isValidUtf16()) {
        const QString clean = withoutUnpairedSurrogates(text);
        append(out, clean);
        return;
    }
    const qsizetype start = out.size();
    out.resize(start + encoder_.requiredSpace(text.size()));
    char* end = encoder_.appendToBuffer(out.data() + start, text);
    out.resize(end - out.constData());
}

ResultsFileWriter::ResultsFileWriter(const QString& path, ResultsFileFormat format)
    : path_(path), format_(format) {}

ResultsFileWriter::~ResultsFileWriter() = default;

void ResultsFileWriter::fail(const QString& what) {
    QString reason = file_->errorString();
    if (reason.isEmpty() || reason == u"Unknown error") {
        reason = QStringLiteral("the file could not be written completely");
    }
    if (auto* saveFile = qobject_cast<QSaveFile*>(file_.get())) {
        saveFile->cancelWriting();  // a QSaveFile must not be closed
    } else {
        file_->close();
    }
    throw Failure(what + QDir::toNativeSeparators(path_) + QStringLiteral(": ") + reason);
}

void ResultsFileWriter::open() {
    const QFileInfo target(path_);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // Truncating open: a device or FIFO keeps being what it is.
        file_ = std::make_unique<QFile>(path_);
    } else {
        auto saveFile = std::make_unique<QSaveFile>(path_);
        // Without write access to the folder the existing file is overwritten where it stands.
        saveFile->setDirectWriteFallback(true);
        file_ = std::move(saveFile);
    }
    // Unbuffered: every write reaches the system at once, so its failure is seen where it happens.
    constexpr QIODevice::OpenMode kMode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (!file_->open(kMode) && target.isFile() && target.isWritable()) {
        // No temporary file in the folder for a reason QSaveFile does not fall back on (an
        // immutable folder): the existing file is still written where it stands.
        file_ = std::make_unique<QFile>(path_);
        file_->open(kMode);
    }
    if (!file_->isOpen()) {
        fail(QStringLiteral("Cannot open for writing "));
    }
    buffer_.reserve(kFlushBytes + 4096);
}

bool ResultsFileWriter::atTerminal() const {
    return file_ && file_->isOpen() && ::isatty(file_->handle()) == 1;
}

void ResultsFileWriter::addValue(QStringView value) {
    encoder_.append(buffer_, controls_ == Controls::Shown
                                 ? visibleText(value, Escaped::Controls, shown_)
                                 : value);
    buffer_ +=
        format_ == ResultsFileFormat::CommaDelimited ? QByteArrayView(",") : QByteArrayView("\r\n");
    if (buffer_.size() >= kFlushBytes) {
        flush();
    }
}

void ResultsFileWriter::flush() {
    if (!buffer_.isEmpty() && file_->write(buffer_) != buffer_.size()) {
        fail(QStringLiteral("Cannot write "));
    }
    buffer_.resize(0);  // keeps the allocation
}

void ResultsFileWriter::commit() {
    if (format_ == ResultsFileFormat::CommaDelimited) {
        buffer_ += "\r\n";
    }
    flush();
    if (!file_->flush() || file_->error() != QFileDevice::NoError) {
        fail(QStringLiteral("Cannot write "));
    }
    if (auto* saveFile = qobject_cast<QSaveFile*>(file_.get())) {
        if (!saveFile->commit()) {
            fail(QStringLiteral("Cannot save "));
        }
        return;
    }
    file_->close();
    if (file_->error() != QFileDevice::NoError) {
        fail(QStringLiteral("Cannot write "));
    }
}

}  // namespace fs
