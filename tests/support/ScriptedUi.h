#pragma once

#include <QList>
#include <deque>
#include <functional>

#include "gui/platform/UiServices.h"

namespace fs::test {

// UiServices that answers from scripts and records what the program showed, so tests drive the
// windows without a human.
class ScriptedUi final : public UiServices {
public:
    struct Message {
        QString text;
        QString title;
        Buttons buttons;
        Icon icon;
    };
    struct SaveDialog {
        QString title;
        QStringList filters;
    };

    Answer showMessage(QWidget* parent, const QString& text, const QString& title, Buttons buttons,
                       Icon icon) override;
    std::optional<QString> promptText(QWidget* parent, const QString& message,
                                      const QString& title) override;
    QString askSaveFileName(QWidget* parent, const QString& title,
                            const QStringList& filters) override;
    void setClipboardText(const QString& text) override;
    void processEvents() override;
    // Tests see every yield: each one processes events.
    void yield() override { processEvents(); }
    // Waits for the server depend on timing, so tests do not see them as yields.
    void processEventsWhileWaiting() override;

    QStringList messageTexts() const;

    // What the program showed.
    QList<Message> messages;
    QStringList prompts;  // the prompt messages, in order
    QList<SaveDialog> saveDialogs;
    QString clipboard;
    int clipboardWrites = 0;
    qint64 processEventsCalls = 0;

    // Scripted answers. An exhausted script cancels (prompt, save dialog) or answers No.
    std::deque<std::optional<QString>> promptAnswers;
    std::deque<QString> saveAnswers;
    std::deque<Answer> questionAnswers;

    // Called on every event-processing yield, before events are processed.
    std::function<void()> onProcessEvents;
    // Called on every event-processing wait for the server, before events are processed.
    std::function<void()> onWait;
    // Called when a message box is shown.
    std::function<void(const Message&)> onMessage;
};

}  // namespace fs::test
