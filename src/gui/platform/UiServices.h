#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace fs {

// The few ways the program talks to the user outside its own windows. The windows reach them
// only through this interface, so tests can answer dialogs without a human.
class UiServices {
public:
    enum class Buttons { Ok, YesNo };
    enum class Icon { None, Exclamation, Information };
    enum class Answer { Ok, Yes, No };

    virtual ~UiServices() = default;

    // A modal message box; returns the button pressed (closing it counts as No / Ok).
    virtual Answer showMessage(QWidget* parent, const QString& text, const QString& title,
                               Buttons buttons = Buttons::Ok, Icon icon = Icon::None) = 0;

    // A text prompt starting empty: the typed text, or nullopt when the user cancelled.
    virtual std::optional<QString> promptText(QWidget* parent, const QString& message,
                                              const QString& title) = 0;

    // A save dialog with the given title and name filters ("Text Files (*.txt)"), the first one
    // preselected, no proposed name, no extension added and no overwrite prompt of its own.
    // Returns the chosen name as the dialog gives it, empty when the user cancelled.
    virtual QString askSaveFileName(QWidget* parent, const QString& title,
                                    const QStringList& filters) = 0;

    // Clears the clipboard, then puts plain text on it.
    virtual void setClipboardText(const QString& text) = 0;

    // Processes all pending window events once (repaint and user input).
    virtual void processEvents() = 0;

    // The once-per-record (or per-row) yield of a long loop. Asking the window system for events
    // costs about two microseconds, more than testing a whole record, so the real implementation
    // processes events only when a few milliseconds have passed since it last did: the window
    // still repaints and answers input many times a second.
    virtual void yield() = 0;

    // Processes pending events while a statement waits for the server: how often depends on the
    // server's speed, so this is kept apart from the per-record yields.
    virtual void processEventsWhileWaiting() { processEvents(); }
};

}  // namespace fs
