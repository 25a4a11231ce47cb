#pragma once

#include <QString>
#include <exception>

#include "platform/Failure.h"

class QWidget;

namespace fs {

class UiServices;

// The address named at the end of every error report.
inline constexpr char kSupportAddress[] = "support@fieldsifter.example";

// The standard error report's text for a failure at statement `line` of `location`
// ("Form2.PushButton1_Click").
QString errorReportText(const QString& description, const QString& location, int line);

// Runs a handler's numbered statements. A statement that fails is reported with the standard
// error report ("Application Error", exclamation icon) and the handler goes on with the next one.
class ErrorReport {
public:
    ErrorReport(UiServices& ui, QWidget* parent, QString location)
        : ui_(ui), parent_(parent), location_(std::move(location)) {}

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
    UiServices& ui_;
    QWidget* parent_;
    QString location_;
    int reportCount_ = 0;
    bool silenced_ = false;
};

}  // namespace fs
