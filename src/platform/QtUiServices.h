#pragma once

#include <QElapsedTimer>

#include "platform/UiServices.h"

namespace fs {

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

private:
    QElapsedTimer sinceEvents_;
};

}  // namespace fs
