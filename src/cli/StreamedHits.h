#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/results/HitSink.h"
#include "core/results/ResultsFileFormat.h"

namespace fs {
class ResultsFileWriter;
class ResultsModel;
}  // namespace fs

namespace fs::cli {

// The hits of `fieldsifter search` as they come: each hit's first cell goes to the results files
// at once, as the window's saves would write it, and only the aligned text on standard output,
// whose column widths need every hit, keeps the hits (in `kept`, when there is one).
class StreamedHits final : public HitSink {
public:
    using Complaint = std::function<void(const QString&)>;

    StreamedHits(ResultsModel* kept, Complaint complain);
    ~StreamedHits() override;

    // Opens a results file; a file that cannot be opened is complained about and left out. One
    // that is a terminal shows the control characters of the values as escapes.
    void addFile(const QString& path, ResultsFileFormat format);
    // Writes the files' ends and puts them in place; false when any file failed.
    bool commit();

    void clearColumns() override;
    void addColumn(const QString& header, int widthTwips) override;
    void appendHit(const Hit& hit) override;
    void appendRow(const QStringView* texts, qsizetype count, const RowKey& key) override;
    quint32 addNaming(const RowNaming& naming) override;
    void publish() override;
    qint64 bytesHeld() const override;

    qint64 hitCount() const { return hits_; }

private:
    void write(QStringView firstCell);

    ResultsModel* kept_;
    Complaint complain_;
    // A file that failed is complained about once and written no further.
    std::vector<std::unique_ptr<ResultsFileWriter>> files_;
    bool failed_ = false;
    qint64 hits_ = 0;
};

}  // namespace fs::cli
