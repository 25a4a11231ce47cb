#pragma once

#include <QElapsedTimer>
#include <memory>

#include "gui/platform/UiServices.h"

class QMessageBox;

namespace fs {

// The program's message texts separate paragraphs with bare carriage returns, which Qt draws as
// nothing. Returns the text with each CR that no LF follows turned into a line feed.
QString messageDisplayText(const QString& text);

// The message box showMessage() runs, built but not shown.
std::unique_ptr<QMessageBox> buildMessageBox(QWidget* parent, const QString& text,
                                             const QString& title, UiServices::Buttons buttons,
                                             UiServices::Icon icon);

// UiServices on real Qt dialogs, the clipboard and the event loop.
class QtUiServices final : public UiServices {
public:
    Answer showMessage(QWidget* parent, const QString& text, const QString& title, Buttons buttons,
                       Icon icon) override;
    std::optional<QString> promptText(QWidget* parent, const QString& message,
                                      const QString& title) override;
    QString askSaveFileName(QWidget* parent, const QString& title,
                            const QStringList& filters) override;
    void setClipboardText(const QString& text) override;
    void processEvents() override;
    void yield() override;

    static constexpr qint64 kYieldIntervalNs = 4'000'000;
    // Yields between two looks at the clock: reading it costs more than a copy spends on a row
    // of the results, and a few dozen yields take microseconds.
    static constexpr int kYieldsPerClockCheck = 32;

private:
    QElapsedTimer sinceEvents_;
    int yieldsSinceCheck_ = 0;
};

}  // namespace fs
