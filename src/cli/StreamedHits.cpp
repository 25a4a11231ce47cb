#include "cli/StreamedHits.h"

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
        failed_ = true;
        return;
    }
    files_.push_back(std::move(writer));
}

void StreamedHits::write(QStringView firstCell) {
    for (auto& file : files_) {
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

bool StreamedHits::commit() {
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
        file.reset();
    }
    return !failed_;
}

void StreamedHits::clearColumns() {
    if (kept_) {
        kept_->clearColumns();
    }
}

void StreamedHits::addColumn(const QString& header, int widthTwips) {
    if (kept_) {
        kept_->addColumn(header, widthTwips);
    }
}

void StreamedHits::appendHit(const Hit& hit) {
    ++hits_;
    write(hit.value);
    if (kept_) {
        kept_->appendHit(hit);
    }
}

void StreamedHits::appendRow(const QStringView* texts, qsizetype count, const RowKey& key) {
    ++hits_;
    // The saves write a row's first cell; a row without cells has an empty one.
    write(count > 0 ? texts[0] : QStringView());
    if (kept_) {
        kept_->appendRow(texts, count, key);
    }
}

quint32 StreamedHits::addNaming(const RowNaming& naming) {
    return kept_ ? kept_->addNaming(naming) : 0;
}

void StreamedHits::publish() {}

qint64 StreamedHits::bytesHeld() const {
    return kept_ ? kept_->bytesHeld() : 0;
}

}  // namespace fs::cli
