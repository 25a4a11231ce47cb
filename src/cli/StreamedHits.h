#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/results/HitSink.h"
#include "core/results/JsonLines.h"
#include "core/results/ResultsFileFormat.h"

namespace fs {
class ResultsFileWriter;
class ResultsModel;
}  // namespace fs

namespace fs::cli {

// The hits of `fieldsifter search` as they come: each hit's first cell goes to the results files
// at once, as the window's saves would write it, and each hit to standard output as a JSON line
// when asked; only the aligned text on standard output, whose column widths need every hit, keeps
// the hits (in `kept`, when there is one).
class StreamedHits final : public HitSink {
public:
    using Complaint = std::function<void(const QString&)>;

    StreamedHits(ResultsModel* kept, Complaint complain);
    ~StreamedHits() override;

    // Opens a results file; a file that cannot be opened is complained about and left out. One
    // that is a terminal shows the control characters of the values as escapes.
    void addFile(const QString& path, ResultsFileFormat format);
    // Writes every hit to standard output as a JSON line: at a terminal line by line and in
    // ASCII (see JsonLines), elsewhere in blocks. `database` and `table` are written for the hits
    // that name none. A failure to write is complained about once and calls `stop`.
    void writeJson(const QString& database, const QString& table, bool atTerminal,
                   std::function<void()> stop);
    // Writes the files' ends and puts them in place, and the JSON lines' summary; false when any
    // output failed.
    bool commit(const JsonLines::Summary& summary = {});

    void clearColumns() override;
    void addColumn(const QString& header, int widthTwips) override;
    void appendHit(const Hit& hit) override;
    void appendRow(const QStringView* texts, const quint8* nulls, qsizetype count,
                   const RowKey& key) override;
    quint32 addNaming(const RowNaming& naming) override;
    void publish() override;
    qint64 bytesHeld() const override;

    qint64 hitCount() const { return hits_; }

private:
    void write(QStringView firstCell);
    void lineWritten();
    void flushJson();

    ResultsModel* kept_;
    Complaint complain_;
    // A file that failed is complained about once and written no further.
    std::vector<std::unique_ptr<ResultsFileWriter>> files_;
    bool failed_ = false;
    qint64 hits_ = 0;
    std::unique_ptr<JsonLines> json_;  // null once standard output has failed
    QByteArray jsonOut_;
    bool jsonEachLine_ = false;
    std::function<void()> stop_;
};

}  // namespace fs::cli
