/*
 * Fans each hit of a search run out to results files, to JSON lines on standard output and to an
 * optional kept model. Files get each hit's first cell as it arrives. JSON text is gathered in
 * jsonOut_ and flushed after every line at a terminal, or in 64 KiB blocks elsewhere. Any failed
 * output sets failed_, which commit returns after writing the JSON summary and finishing each
 * remaining file.
 */
#include "cli/StreamedHits.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Failure.h"
#include "core/results/ResultsFile.h"
#include "core/results/ResultsModel.h"

namespace fs::cli {

StreamedHits::StreamedHits(ResultsModel* kept, Complaint complain)
    : kept_(kept), complain_(std::move(complain)) {}

StreamedHits::~StreamedHits() = default;

void StreamedHits::addFile(const QString& path, ResultsFileFormat format) {
    auto writer = std::make_unique<ResultsFileWriter>(path, format);
    try {
        writer->open();
        if (writer->atTerminal()) {  // such as /dev/stdout on a terminal
            writer->showControls();
        }
    } catch (const Failure& failure) {
        complain_(failure.description());
        // The unopened file is never added, so later hits skip it, but commit still returns false.
        failed_ = true;
        return;
    }
    files_.push_back(std::move(writer));
}

void StreamedHits::write(QStringView firstCell) {
    for (auto& file : files_) {
        // A null entry is a file that failed earlier.
        if (!file) {
            continue;
        }
        try {
            file->addValue(firstCell);
        } catch (const Failure& failure) {
            complain_(failure.description());
            failed_ = true;
            file.reset();  // left as it was before the search
        }
    }
}

void StreamedHits::writeJson(const QString& database, const QString& table, bool atTerminal,
                             std::function<void()> stop) {
    json_ = std::make_unique<JsonLines>(database, table, atTerminal);
    jsonEachLine_ = atTerminal;
    stop_ = std::move(stop);
}

void StreamedHits::lineWritten() {
    // Blocks big enough that a pipe is not written per hit, small enough to stay current.
    constexpr qsizetype kBlock = 64 * 1024;
    // At a terminal every line is flushed. Elsewhere, with 40-byte lines, the buffer first reaches
    // 65,536 bytes after 1639 lines (65,560 bytes) and is written then.
    if (jsonEachLine_ || jsonOut_.size() >= kBlock) {
        flushJson();
    }
}

void StreamedHits::flushJson() {
    if (!json_ || jsonOut_.isEmpty()) {
        return;
    }
    const size_t size = size_t(jsonOut_.size());
    // fflush runs only when fwrite wrote every byte; either one failing counts as a failed write.
    const bool written =
        std::fwrite(jsonOut_.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0;
    // A line of a huge value leaves no huge buffer behind.
    constexpr qsizetype kKeptCapacity = 1024 * 1024;
    if (jsonOut_.capacity() > kKeptCapacity) {
        jsonOut_ = QByteArray();
    } else {
        jsonOut_.resize(0);
    }
    if (!written) {
        complain_(QStringLiteral("cannot write the hits to standard output: ") +
                  QString::fromLocal8Bit(std::strerror(errno)));
        failed_ = true;
        // Resetting json_ ends all later JSON output, the summary in commit included, and stop_
        // asks the running search to end.
        json_.reset();
        if (stop_) {
            stop_();
        }
    }
}

bool StreamedHits::commit(const JsonLines::Summary& summary) {
    if (json_) {
        // The summary is appended to whatever is still buffered, so one flush writes both.
        JsonLines::appendSummary(summary, jsonOut_);
        flushJson();
        json_.reset();
    }
    for (auto& file : files_) {
        if (!file) {
            continue;
        }
        try {
            file->commit();
        } catch (const Failure& failure) {
            complain_(failure.description());
            failed_ = true;
        }
        // Each file is released after its commit, so a second commit has no files left to write.
        file.reset();
    }
    return !failed_;
}

void StreamedHits::clearColumns() {
    if (json_) {
        json_->clearColumns();
    }
    if (kept_) {
        kept_->clearColumns();
    }
}

void StreamedHits::addColumn(const QString& header, int widthTwips) {
    if (json_) {
        json_->addColumn(header);
    }
    if (kept_) {
        kept_->addColumn(header, widthTwips);
    }
}

void StreamedHits::appendHit(const Hit& hit) {
    ++hits_;
    write(hit.value);
    if (json_) {
        json_->appendHit(hit, jsonOut_);
        lineWritten();
    }
    if (kept_) {
        kept_->appendHit(hit);
    }
}

void StreamedHits::appendRow(const QStringView* texts, const quint8* nulls, qsizetype count,
                             const RowKey& key) {
    ++hits_;
    // The saves write a row's first cell; a row without cells has an empty one.
    write(count > 0 ? texts[0] : QStringView());
    if (json_) {
        json_->appendRow(texts, nulls, count, key, jsonOut_);
        lineWritten();
    }
    if (kept_) {
        kept_->appendRow(texts, nulls, count, key);
    }
}

quint32 StreamedHits::addNaming(const RowNaming& naming) {
    // Standard output has either the JSON lines or the kept hits' text, never both.
    if (json_) {
        // With JSON, the namings go only to the JSON writer; otherwise they go to kept, or 0 is
        // returned when nothing keeps hits.
        return json_->addNaming(naming);
    }
    return kept_ ? kept_->addNaming(naming) : 0;
}

void StreamedHits::publish() {}

qint64 StreamedHits::bytesHeld() const {
    // Only kept hits hold memory here; streamed output counts as none.
    return kept_ ? kept_->bytesHeld() : 0;
}

}  // namespace fs::cli
