#include "support/ScriptedUi.h"

#include <QCoreApplication>

namespace fs::test {

UiServices::Answer ScriptedUi::showMessage(QWidget*, const QString& text, const QString& title,
                                           Buttons buttons, Icon icon) {
    const Message message{text, title, buttons, icon};
    messages.append(message);
    if (onMessage) {
        onMessage(message);
    }
    if (buttons == Buttons::Ok) {
        return Answer::Ok;
    }
    if (questionAnswers.empty()) {
        return Answer::No;
    }
    const Answer answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

std::optional<QString> ScriptedUi::promptText(QWidget*, const QString& message, const QString&) {
    prompts.append(message);
    if (promptAnswers.empty()) {
        return std::nullopt;
    }
    const bool cancelled = !promptAnswers.front().has_value();
    const QString text = promptAnswers.front().value_or(QString());
    promptAnswers.pop_front();
    if (cancelled) {
        return std::nullopt;
    }
    return text;
}

QString ScriptedUi::askSaveFileName(QWidget*, const QString& title, const QStringList& filters) {
    saveDialogs.append(SaveDialog{title, filters});
    if (saveAnswers.empty()) {
        return QString();
    }
    QString answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

void ScriptedUi::setClipboardText(const QString& text) {
    clipboard = text;
    ++clipboardWrites;
}

void ScriptedUi::processEvents() {
    ++processEventsCalls;
    if (onProcessEvents) {
        onProcessEvents();
    }
    QCoreApplication::processEvents();
}

void ScriptedUi::processEventsWhileWaiting() {
    if (onWait) {
        onWait();
    }
    QCoreApplication::processEvents();
}

QStringList ScriptedUi::messageTexts() const {
    QStringList texts;
    for (const Message& message : messages) {
        texts << message.text;
    }
    return texts;
}

}  // namespace fs::test
