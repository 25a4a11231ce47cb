#pragma once

#include <QStringList>

#include "core/search/SearchFeedback.h"

namespace fs::test {

// A run's feedback that keeps its failures' descriptions and shows nothing, for runs driven
// without a window.
class QuietFeedback final : public SearchFeedback {
public:
    QStringList failures;
    std::optional<QString> askUserText(const QString&) override { return std::nullopt; }
    void setPointer(MousePointer) override {}
    void setProgress(int) override {}
    void showSearching(bool) override {}
    void showMessage(const QString&, MessageIcon) override {}
    void reportFailure(const FailureReport& failure) override { failures << failure.description; }
    void yield() override {}
    void waitingForServer() override {}
};

}  // namespace fs::test
