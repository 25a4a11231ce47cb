#pragma once

#include <memory>

#include "gui/login/NextWindow.h"

namespace fs {

struct AppContext;
class LoginWindow;
class SearchWindow;

// The program assembled: the login window, and the search window it moves on to, created and
// loaded on first use.
class Application final : public NextWindow {
public:
    explicit Application(AppContext& context);
    ~Application() override;

    // Runs the login window's start-up; shows it and returns true unless a saved login moved on
    // to the search window at once.
    bool start();

    LoginWindow& loginWindow() { return *login_; }
    SearchWindow& searchWindow();
    SearchWindow* existingSearchWindow() const { return search_.get(); }

    void prepare() override;
    void show() override;
    bool isShown() const override;

private:
    AppContext& context_;
    // The search window refers to the login window, so it is declared after it and goes first.
    std::unique_ptr<LoginWindow> login_;
    std::unique_ptr<SearchWindow> search_;
};

}  // namespace fs
