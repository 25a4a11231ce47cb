#pragma once

#include <QWidget>

#include "gui/login/LoginAccess.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fs {

struct AppContext;
class NextWindow;
class WindowPointer;

// The login window: the five login fields, each change kept in the settings store, a connection
// test, help, and the move on to the next window.
class LoginWindow : public QWidget, public LoginAccess {
    Q_OBJECT

public:
    LoginWindow(AppContext& context, NextWindow& nextWindow);
    ~LoginWindow() override;

    // The start-up sequence. Returns true when the login window should be shown, false when a
    // saved login worked and the next window took over.
    bool startUp();

    ConnectionProfile profile() const override;
    void showLogin() override;

    WindowPointer& pointer() { return *pointer_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void next();            // "Next >"
    void showHelp();        // "Help"
    void testConnection();  // "Test Connection"

    void buildControls();
    void connectFieldToKey(QLineEdit* field, const QString& key);
    void applySkin();

    AppContext& context_;
    NextWindow& nextWindow_;
    WindowPointer* pointer_;

    QGroupBox* loginFrame_;
    QLabel* serverLabel_;
    QLineEdit* serverEdit_;
    QLabel* portLabel_;
    QLineEdit* portEdit_;
    QLabel* userLabel_;
    QLineEdit* userEdit_;
    QLabel* passwordLabel_;
    QLineEdit* passwordEdit_;
    QLabel* databaseLabel_;
    QLineEdit* databaseEdit_;
    QPushButton* testConnectionButton_;
    QPushButton* helpButton_;
    QPushButton* nextButton_;
};

// The help text, with its bare carriage returns.
QString loginHelpText();
// What "Test Connection" says when the login failed: the advice, then an empty line and the
// failure's own description.
QString connectionFailedText(const QString& description);

}  // namespace fs
