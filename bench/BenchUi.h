#pragma once

#include <QCoreApplication>

#include "gui/platform/QtUiServices.h"

// UiServices for the benchmarks: answers the prompt with a fixed text, counts messages and
// processes events like the real program.
class BenchUi final : public fs::UiServices {
public:
    QString promptAnswer;
    int messages = 0;
    QString lastMessage;

    Answer showMessage(QWidget*, const QString& text, const QString&, Buttons, Icon) override {
        ++messages;
        lastMessage = text;
        return Answer::Yes;
    }
    std::optional<QString> promptText(QWidget*, const QString&, const QString&) override {
        return promptAnswer;
    }
    QString askSaveFileName(QWidget*, const QString&, const QStringList&) override {
        return QString();
    }
    void setClipboardText(const QString&) override {}
    void processEvents() override { real.processEvents(); }
    void yield() override { real.yield(); }

private:
    fs::QtUiServices real;
};
