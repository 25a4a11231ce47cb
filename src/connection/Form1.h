#pragma once

#include <QWidget>
#include <memory>

#include "connection/LoginAccess.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fs {

struct AppContext;
class Form2;
class WindowPointer;

// The login window: the five login fields, each change kept in the settings store, a connection
// test, help, and the move on to the search window.
class Form1 : public QWidget, public LoginAccess {
    Q_OBJECT

public:
    explicit Form1(AppContext& context);
    ~Form1() override;

    // The start-up sequence. Returns true when the login window should be shown, false when a
    // saved login worked and the search window took over.
    bool Form_Load();

    ConnectionProfile profile() const override;
    void showLogin() override;

    // The search window, created and loaded on first use.
    Form2& searchWindow();
    Form2* existingSearchWindow() const { return form2_.get(); }
    WindowPointer& pointer() { return *pointer_; }

    void PushButton3_Click();  // "Next >"
    void PushButton4_Click();  // "Help"
    void PushButton5_Click();  // "Test Connection"

    QGroupBox* Frame1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label9;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text3;
    QLineEdit* Text4;
    QLineEdit* Text5;
    QPushButton* PushButton3;
    QPushButton* PushButton4;
    QPushButton* PushButton5;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectFieldToKey(QLineEdit* field, const QString& key);
    void ApplySkin();

    AppContext& context_;
    WindowPointer* pointer_;
    std::unique_ptr<Form2> form2_;
};

// The help text, with its bare carriage returns.
QString loginHelpText();

}  // namespace fs
