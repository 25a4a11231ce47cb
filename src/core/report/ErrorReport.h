#pragma once

#include <QString>
#include <exception>
#include <functional>

#include "core/Failure.h"
#include "core/report/ReportTable.h"

namespace fs {

// The address named at the end of every error report.
inline constexpr char kSupportAddress[] = "support@fieldsifter.example";

// A failed statement of a handler: where it happened and what the failing component said.
struct FailureReport {
    QString location;  // "Form2.PushButton1_Click"
    int line = 0;      // the statement number
    QString description;
};

// The standard error report's text for a failure at statement `line` of `location`
// ("Form2.PushButton1_Click").
QString errorReportText(const QString& description, const QString& location, int line);
QString errorReportText(const FailureReport& failure);

// Where a handler's failures go: a message box for the windows, standard error for the command
// line.
using ReportSink = std::function<void(const FailureReport&)>;

// Runs a handler's numbered statements. A statement that fails is handed to the sink and the
// handler goes on with the next one.
class ErrorReport {
public:
    template <std::size_t N>
    ErrorReport(ReportSink sink, const ReportTable<N>& table)
        : sink_(std::move(sink)),
          location_(QString::fromUtf8(table.location.data(), qsizetype(table.location.size()))) {}

    // Runs `statement`; returns false after reporting its failure.
    template <class Statement>
    bool step(int line, Statement&& statement) {
        try {
            statement();
            return true;
        } catch (const Failure& failure) {
            report(line, failure.description());
        } catch (const std::exception& failure) {
            report(line, QString::fromLocal8Bit(failure.what()));
        }
        return false;
    }

    void report(int line, const QString& description);
    int reportCount() const { return reportCount_; }
    // From now on failures are the consequence of the caller giving up (the user stopped it), so
    // they are not reported.
    void silence() { silenced_ = true; }

private:
    ReportSink sink_;
    QString location_;
    int reportCount_ = 0;
    bool silenced_ = false;
};

}  // namespace fs
