/*
 * Builds the login form and writes each of its five fields through to the settings store on every
 * change. startUp must run before the window is shown. It fills the fields from settings and, when
 * server, user, port and database are all filled and a probe connects, runs next() at once. next()
 * probes, then has the NextWindow prepare and show, each step reported through an ErrorReport, and
 * hides the login only if that window is then visible. Closing this window ends the program.
 */
#include "gui/login/LoginWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/ProgramEnd.h"
#include "core/db/Connection.h"
#include "core/login/ConnectionProbe.h"
#include "core/report/ErrorReport.h"
#include "core/settings/SettingsStore.h"
#include "gui/login/LoginSteps.h"
#include "gui/login/NextWindow.h"
#include "gui/platform/UiServices.h"
#include "gui/platform/WindowReports.h"
#include "gui/shell/AppContext.h"
#include "gui/shell/FaceColors.h"
#include "gui/shell/Fonts.h"
#include "gui/shell/Geometry.h"
#include "gui/shell/ProgramFiles.h"
#include "gui/shell/SplashWindow.h"
#include "gui/shell/WindowCentring.h"
#include "gui/shell/WindowPointer.h"

namespace fs {
// The pieces are joined with no separator, so each one must carry its own trailing space or its
// words run into the next piece's.
QString loginHelpText() {
    const QString twoCr = QStringLiteral("\r\r");
    return QStringLiteral(
               "If you cannot establish connection to your database with this program, please go "
               "to: ") +
           twoCr + QStringLiteral("http://dev.mysql.com/downloads/gui-tools/") + twoCr +
           QStringLiteral(
               "Download and install the MySQL GUI Tools. Use the MySQL Query Browser. Try to "
               "connect to ") +
           QStringLiteral(
               "the same database (with the same login information you are using here). This will "
               "determine if ") +
           QStringLiteral("the login you are using is correct.") + twoCr +
           QStringLiteral(
               " Finally, make sure your host allows a direct connection to your MySQL database -- "
               "not a web based connection, for example.");
}

// With an empty description, only the fixed advice is returned; otherwise the advice is followed
// by a blank line and the description.
QString connectionFailedText(const QString& description) {
    QString text = QStringLiteral(
        "Could not connect. Please check with your administrator. Make sure you are allowed to "
        "connect to your database remotely and not just through web-based control panels.");
    if (!description.isEmpty()) {
        // The library's own words say which of those it is: a refused password, a server that
        // requires TLS, a certificate that does not verify. Two bare CRs make the empty line, as
        // in every message of the program.
        text += QStringLiteral("\r\r") + description;
    }
    return text;
}

// Only the controls are built here; nothing is read from settings until startUp.
LoginWindow::LoginWindow(AppContext& context, NextWindow& nextWindow)
    : QWidget(nullptr), context_(context), nextWindow_(nextWindow) {
    setObjectName(QStringLiteral("loginWindow"));
    // Created before buildControls, which registers every button and field with it.
    pointer_ = new WindowPointer(*this);
    buildControls();
}

LoginWindow::~LoginWindow() = default;

void LoginWindow::buildControls() {
    setFont(arialFont(9, false));
    setFixedSize(twips(8040), twips(3645));

    // The fields, labels and the two frame buttons are children of loginFrame_; only "Next >" is a
    // child of the window itself.
    loginFrame_ = place(new QGroupBox(QStringLiteral("MySQL Login"), this), "loginFrame", 120, 120,
                        7800, 2865);
    serverLabel_ = place(new QLabel(QStringLiteral("Server:"), loginFrame_), "serverLabel", 240,
                         405, 1095, 255);
    serverEdit_ = place(new QLineEdit(loginFrame_), "serverEdit", 1320, 360, 4575, 345);
    portLabel_ =
        place(new QLabel(QStringLiteral("Port:"), loginFrame_), "portLabel", 6000, 405, 495, 255);
    portEdit_ = place(new QLineEdit(loginFrame_), "portEdit", 6480, 360, 1095, 345);
    userLabel_ = place(new QLabel(QStringLiteral("Username:"), loginFrame_), "userLabel", 240, 885,
                       1095, 255);
    userEdit_ = place(new QLineEdit(loginFrame_), "userEdit", 1320, 840, 6255, 345);
    passwordLabel_ = place(new QLabel(QStringLiteral("Password:"), loginFrame_), "passwordLabel",
                           240, 1365, 1095, 255);
    passwordEdit_ = place(new QLineEdit(loginFrame_), "passwordEdit", 1320, 1320, 6255, 345);
    databaseLabel_ = place(new QLabel(QStringLiteral("Database:"), loginFrame_), "databaseLabel",
                           240, 1845, 975, 255);
    databaseEdit_ = place(new QLineEdit(loginFrame_), "databaseEdit", 1320, 1800, 6255, 345);
    testConnectionButton_ = place(new QPushButton(QStringLiteral("Test Connection"), loginFrame_),
                                  "testConnectionButton", 240, 2280, 3600, 405);
    helpButton_ = place(new QPushButton(QStringLiteral("Help"), loginFrame_), "helpButton", 3960,
                        2280, 3600, 405);
    nextButton_ =
        place(new QPushButton(QStringLiteral("Next >"), this), "nextButton", 120, 3120, 7800, 405);

    passwordEdit_->setEchoMode(QLineEdit::Password);
    // The platform's mask character may be a dot; the password shows as stars.
    passwordEdit_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    loginFrame_->setFont(arialFont(9, true));
    for (QWidget* widget : std::initializer_list<QWidget*>{
             userLabel_, serverLabel_, databaseLabel_, passwordLabel_, portLabel_, serverEdit_,
             userEdit_, passwordEdit_, databaseEdit_, portEdit_}) {
        widget->setFont(arialFont(9, true));
    }
    for (QPushButton* button : {nextButton_, helpButton_, testConnectionButton_}) {
        button->setFont(arialFont(11.25, true));
        // Auto-default is off, so none of the buttons becomes the default button that Enter would
        // press.
        button->setAutoDefault(false);
        pointer_->watch(button, WindowPointer::Hover::Hand);
    }
    // Design colours: a white frame and white labels.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             loginFrame_, userLabel_, serverLabel_, databaseLabel_, passwordLabel_, portLabel_}) {
        setBackground(*widget, Qt::white);
    }
    // The frame and the fields show the arrow, while the buttons show the hand.
    pointer_->watch(loginFrame_, WindowPointer::Hover::Arrow);

    // Tab order: the five fields, the frame's buttons, then "Next >".
    setTabOrder(serverEdit_, portEdit_);
    setTabOrder(portEdit_, userEdit_);
    setTabOrder(userEdit_, passwordEdit_);
    setTabOrder(passwordEdit_, databaseEdit_);
    setTabOrder(databaseEdit_, testConnectionButton_);
    setTabOrder(testConnectionButton_, helpButton_);
    setTabOrder(helpButton_, nextButton_);
    // The frame takes no focus, so tabbing passes straight into its fields.
    loginFrame_->setFocusPolicy(Qt::NoFocus);

    // The password goes through the same write as the others; the settings store sends it to the
    // keyring when one answers and keeps it in the file otherwise.
    connectFieldToKey(serverEdit_, keys::kServer);
    connectFieldToKey(userEdit_, keys::kUser);
    connectFieldToKey(passwordEdit_, keys::kPassword);
    connectFieldToKey(databaseEdit_, keys::kDatabase);
    connectFieldToKey(portEdit_, keys::kPort);

    connect(nextButton_, &QPushButton::clicked, this, &LoginWindow::next);
    connect(helpButton_, &QPushButton::clicked, this, &LoginWindow::showHelp);
    connect(testConnectionButton_, &QPushButton::clicked, this, &LoginWindow::testConnection);
}

// Every edit, whether typed or set by startUp, is saved at once as the whole text under `key`. The
// lambda captures `key` by value, so the connection does not depend on the caller's string staying
// alive.
void LoginWindow::connectFieldToKey(QLineEdit* field, const QString& key) {
    connect(field, &QLineEdit::textChanged, this,
            [this, key](const QString& text) { context_.settings.write(key, text); });
    field->installEventFilter(this);
    pointer_->watch(field, WindowPointer::Hover::Arrow);
}

// Only FocusIn on a watched QLineEdit does anything extra. Every event still goes on to QWidget's
// handler, which does not filter it, so the field keeps its normal focus handling.
bool LoginWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            // After the focus change settles, so a mouse click does not undo the selection.
            QTimer::singleShot(0, field, [field] { field->setSelection(0, field->text().size()); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Face colours are applied only when the skin file is in the program folder; without it, the
// default palette and the white design colours stay.
void LoginWindow::applySkin() {
    if (!FileExists(context_.programFolder + QLatin1String(kSkinFileTail))) {
        return;
    }
    ApplyFaceColors(*this);
}

// The return value tells start() whether to show this window. For example, with every field saved
// and a server that answers, next() shows the search window and hides this one; isShown() is then
// true, so false is returned and the login is never shown. Incomplete fields, a failed probe, or a
// next window left hidden all give true.
bool LoginWindow::startUp() {
    applySkin();
    CenterWindow(*this);
    setWindowTitle(kAppTitle);
    setWindowIcon(QApplication::windowIcon());
    const QString handCursor = context_.programFolder + QLatin1String(kHandCursorTail);
    if (FileExists(handCursor)) {
        pointer_->loadHandCursor(handCursor);
    }
    showSplash(context_);

    const SettingsStore& settings = context_.settings;
    // setText emits textChanged when the text changes, so each non-empty value read here is
    // written straight back to the store.
    serverEdit_->setText(settings.readText(keys::kServer, QStringLiteral("localhost")));
    userEdit_->setText(settings.readText(keys::kUser, QString()));
    passwordEdit_->setText(settings.readText(keys::kPassword, QString()));
    databaseEdit_->setText(settings.readText(keys::kDatabase, QString()));
    portEdit_->setText(settings.readText(keys::kPort, QStringLiteral("3306")));

    // The password is not required, so an empty saved password still gets the automatic login
    // attempt.
    const ConnectionProfile login = profile();
    if (!login.server.isEmpty() && !login.user.isEmpty() && !login.port.isEmpty() &&
        !login.database.isEmpty()) {
        bool reachable = false;
        try {
            reachable = CanConnectToMySQL(login);
        } catch (const Failure&) {
            reachable = false;  // no access layer: the user sees the login window
        }
        if (reachable) {
            next();
            return !nextWindow_.isShown();
        }
    }
    return true;
}

// The values are read fresh from the edits on each call, untrimmed and unchecked; their order must
// match ConnectionProfile's members.
ConnectionProfile LoginWindow::profile() const {
    return ConnectionProfile{serverEdit_->text(), userEdit_->text(), passwordEdit_->text(),
                             databaseEdit_->text(), portEdit_->text()};
}

void LoginWindow::showLogin() {
    show();
}

void LoginWindow::next() {
    constexpr const auto& steps = kNextSteps;
    ErrorReport report(reportsTo(context_.ui, this), steps);
    bool reachable = false;
    // A probe step that reports a failure, or a server that does not answer, stops here and leaves
    // the login window as it is.
    if (!report.step(steps.line("probe"), [&] { reachable = CanConnectToMySQL(profile()); }) ||
        !reachable) {
        return;
    }
    // The results of these three steps are not checked, so show and hide are still tried after
    // prepare fails; isShown() alone decides whether the login goes away.
    report.step(steps.line("prepare"), [&] { nextWindow_.prepare(); });
    report.step(steps.line("show"), [&] { nextWindow_.show(); });
    // Without a next window to show, hiding the login would leave no window at all.
    report.step(steps.line("hide"), [&] {
        if (nextWindow_.isShown()) {
            hide();
        }
    });
}

void LoginWindow::showHelp() {
    // A failure while showing the message goes to the same kind of report as the steps of "Next
    // >".
    ErrorReport report(reportsTo(context_.ui, this), kLoginHelpSteps);
    report.step(kLoginHelpSteps.line("message"),
                [&] { context_.ui.showMessage(this, loginHelpText(), kAppTitle); });
}

// Opens a local connection from the fields as they are now, whether or not they are complete, and
// drops it at the end of the try block.
void LoginWindow::testConnection() {
    try {
        pointer_->set(MousePointer::Hourglass);
        // Lets the hourglass appear before the blocking open.
        context_.ui.processEvents();
        db::Connection connection;
        connection.open(BuildConnectionString(profile()));
        context_.ui.showMessage(this, QStringLiteral("Connection successful."), kAppTitle);
        pointer_->set(MousePointer::Default);
    } catch (const std::exception& failure) {
        context_.ui.showMessage(this, connectionFailedText(failureDescription(failure)), kAppTitle);
        // The pointer is reset in both branches because a throw skips the rest of the try block.
        pointer_->set(MousePointer::Default);
    }
}

// Closing the login window ends the whole program, even after the search window has been opened,
// rather than just hiding this window.
void LoginWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    endProgram();
}

}  // namespace fs
