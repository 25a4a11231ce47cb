/*
 * Owns the login window from construction and builds the search window only on first request,
 * restoring its options then. As the login's NextWindow, it lets the login ask the search window
 * to list tables, show itself and say whether it is visible.
 */
#include "gui/app/Application.h"

#include "core/db/OptionFiles.h"
#include "gui/login/LoginWindow.h"
#include "gui/search/SearchWindow.h"

namespace fs {

Application::Application(AppContext& context)
    : context_(context), login_(std::make_unique<LoginWindow>(context, *this)) {}

Application::~Application() = default;

bool Application::start() {
    // As the mysql clients do, on standard error: the window has no place for it before login.
    const db::ClientOptions options = db::ClientOptions::current();
    for (const QString& warning : options.warnings()) {
        qWarning("Warning: %s", qUtf8Printable(warning));
    }
    const bool showLogin = login_->startUp();
    if (showLogin) {
        login_->show();
    }
    return showLogin;
}

SearchWindow& Application::searchWindow() {
    // If creating or restoring the window throws, `search_` stays null and the next call builds it
    // again.
    if (!search_) {
        auto window = std::make_unique<SearchWindow>(context_, *login_);
        window->restoreOptions();
        search_ = std::move(window);
    }
    return *search_;
}

void Application::prepare() {
    searchWindow().listTables();
}

void Application::show() {
    // Before searchWindow() has first been called there is nothing to show, and isShown() then
    // reports false.
    if (search_) {
        search_->show();
    }
}

bool Application::isShown() const {
    return search_ && search_->isVisible();
}

}  // namespace fs
