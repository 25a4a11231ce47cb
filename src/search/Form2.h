#pragma once

#include <QWidget>

#include "connection/TableDiscovery.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeView;
class QTreeWidget;

namespace fs {

struct AppContext;
class LoginAccess;
class ResultsModel;
class WindowPointer;

// The search window: table and field choice, criterion and options, the search itself, and the
// results list with its buttons. Handlers only wire controls to the operations that do the work.
class Form2 : public QWidget {
    Q_OBJECT

public:
    Form2(AppContext& context, LoginAccess& login);
    ~Form2() override;

    // Restores the options from the settings store; run once, before the window is first shown.
    void Form_Load();

    DiscoveryContext discoveryContext();
    WindowPointer& pointer() { return *pointer_; }
    ResultsModel& results() { return *results_; }
    AppContext& context() { return context_; }
    LoginAccess& login() { return login_; }
    bool searching() const { return searching_; }

    void PushButton1_Click();  // "Start Searching"
    void PushButton2_Click();  // "Save As Comma Delimited Text File"
    void PushButton3_Click();  // "Copy Results To Clipboard"
    void PushButton4_Click();  // "Help"
    void PushButton5_Click();  // "Switch MySQL Database"
    void PushButton6_Click();  // "Save Results As Text File"
    void PushButton9_Click();  // "Clear List"

    void Combo1_Click();  // a criterion was chosen
    void Combo2_Click();  // a table was chosen
    void Option1_Click();
    void Option2_Click();
    void Check3_Click();

    QGroupBox* Frame1;
    QGroupBox* Frame2;
    QGroupBox* Frame3;
    QGroupBox* Frame4;
    QComboBox* Combo1;
    QComboBox* Combo2;
    QTreeWidget* ListView2;
    QTreeView* ListView1;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QCheckBox* Check3;
    QPushButton* PushButton1;
    QPushButton* PushButton2;
    QPushButton* PushButton3;
    QPushButton* PushButton4;
    QPushButton* PushButton5;
    QPushButton* PushButton6;
    QPushButton* PushButton9;
    QProgressBar* ProgressBar1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void applyColumnWidths();
    void applyEntireRowRule();
    void selectOption(QRadioButton* option);
    void writeOptionKeys();

    AppContext& context_;
    LoginAccess& login_;
    WindowPointer* pointer_;
    ResultsModel* results_;
    bool searching_ = false;
};

}  // namespace fs
