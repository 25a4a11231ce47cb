/*
 * Implements the dialog, clipboard and event-loop services on Qt widgets. showMessage builds its
 * box through buildMessageBox, which passes the text through messageDisplayText, then runs it
 * modally and maps the pressed button to an Answer. processEvents and yield share the sinceEvents_
 * timer: processEvents restarts it, and yield reads it only once every kYieldsPerClockCheck calls,
 * processing events when at least kYieldIntervalNs have passed since the last run.
 */
#include "gui/platform/QtUiServices.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace fs {

QString messageDisplayText(const QString& text) {
    QString shown = text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A CR already followed by LF is left alone so a CRLF pair does not become two line
        // breaks, and the size test keeps a trailing CR from reading past the end: "A\rB\r\nC"
        // becomes "A\nB\r\nC".
        if (shown[i] == u'\r' && (i + 1 == shown.size() || shown[i + 1] != u'\n')) {
            shown[i] = u'\n';
        }
    }
    return shown;
}

std::unique_ptr<QMessageBox> buildMessageBox(QWidget* parent, const QString& text,
                                             const QString& title, UiServices::Buttons buttons,
                                             UiServices::Icon icon) {
    // Icon::None, or any value not tested here, gives no icon.
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    if (icon == UiServices::Icon::Exclamation) {
        boxIcon = QMessageBox::Warning;
    } else if (icon == UiServices::Icon::Information) {
        boxIcon = QMessageBox::Information;
    }
    // Built with empty text so the text is set only after the format is fixed to plain.
    auto box =
        std::make_unique<QMessageBox>(boxIcon, title, QString(), QMessageBox::NoButton, parent);
    // Descriptions from the database or the system may hold '<'; they are never markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(messageDisplayText(text));
    if (buttons == UiServices::Buttons::YesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter answers Yes, while Escape or closing the box answers No.
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    return box;
}

UiServices::Answer QtUiServices::showMessage(QWidget* parent, const QString& text,
                                             const QString& title, Buttons buttons, Icon icon) {
    const std::unique_ptr<QMessageBox> box = buildMessageBox(parent, text, title, buttons, icon);
    // For YesNo anything but Yes maps to No; for Ok every way of closing gives Ok.
    const int pressed = box->exec();
    if (buttons == Buttons::YesNo) {
        return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    return Answer::Ok;
}

std::optional<QString> QtUiServices::promptText(QWidget* parent, const QString& message,
                                                const QString& title) {
    bool accepted = false;
    QString text =
        QInputDialog::getText(parent, title, message, QLineEdit::Normal, QString(), &accepted);
    // OK with nothing typed still returns an empty string, not nullopt.
    if (!accepted) {
        return std::nullopt;
    }
    return text;
}

QString QtUiServices::askSaveFileName(QWidget* parent, const QString& title,
                                      const QStringList& filters) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // The caller asks its own overwrite question and uses the name exactly as typed.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // An empty suffix means no extension is appended to a name typed without one.
    dialog.setDefaultSuffix(QString());
    // Cancelling, or accepting with no file selected, gives an empty name, which callers take as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

void QtUiServices::setClipboardText(const QString& text) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void QtUiServices::processEvents() {
    QCoreApplication::processEvents();
    // Restarting here means yield() measures its interval from the last real event run, whoever
    // started it.
    sinceEvents_.start();
}

void QtUiServices::yield() {
    // With the timer running, calls 1 to 31 return at once; the 32nd resets the counter and reads
    // the clock, and events run only if 4 ms have passed.
    if (sinceEvents_.isValid() && ++yieldsSinceCheck_ < kYieldsPerClockCheck) {
        return;
    }
    yieldsSinceCheck_ = 0;
    // A timer never started processes events at once, which starts it.
    if (!sinceEvents_.isValid() || sinceEvents_.nsecsElapsed() >= kYieldIntervalNs) {
        processEvents();
    }
}

}  // namespace fs
