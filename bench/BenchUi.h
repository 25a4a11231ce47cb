#pragma once

#include <QCoreApplication>
#include <optional>

#include "gui/platform/QtUiServices.h"

// UiServices for the benchmarks: answers the prompt with a fixed text (or cancels it), the save
// dialog with a fixed name and every question with Yes; counts messages, keeps only the clipboard
// text's size, and processes events like the real program.
class BenchUi final : public fs::UiServices {
public:
    std::optional<QString> promptAnswer;
    QString saveName;
    int messages = 0;
    QString lastMessage;
    qsizetype clipboardChars = 0;

    Answer showMessage(QWidget*, const QString& text, const QString&, Buttons, Icon) override {
        ++messages;
        lastMessage = text;
        return Answer::Yes;
    }
    std::optional<QString> promptText(QWidget*, const QString&, const QString&) override {
        return promptAnswer;
    }
    QString askSaveFileName(QWidget*, const QString&, const QStringList&) override {
        return saveName;
    }
    void setClipboardText(const QString& text) override { clipboardChars = text.size(); }
    void processEvents() override { real.processEvents(); }
    void yield() override { real.yield(); }

private:
    fs::QtUiServices real;
};
