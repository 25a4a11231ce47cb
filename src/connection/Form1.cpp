/*
 * Builds the login window, loads each field from the settings store and writes every later edit
 * straight back, and opens the search window once a connection check passes. Form_Load is the
 * start: it fills the fields, and when a saved login has server, user, port and database and
 * CanConnectToMySQL accepts it, it runs the "Next >" path without showing the login. That path
 * creates Form2 once through searchWindow, fills its table chooser and hides this window only when
 * Form2 is visible. Closing this window ends the program through endProgram.
 */
#include "connection/Form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "connection/ConnectionProbe.h"
#include "connection/TableDiscovery.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "platform/db/Connection.h"
#include "search/Form2.h"
#include "shell/AppContext.h"
#include "shell/ErrorReport.h"
#include "shell/FaceColors.h"
#include "shell/Fonts.h"
#include "shell/Geometry.h"
#include "shell/ProgramEnd.h"
#include "shell/ProgramFiles.h"
#include "shell/Splash.h"
#include "shell/WindowPointer.h"

namespace fs {
namespace {}  // namespace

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

Form1::Form1(AppContext& context) : QWidget(nullptr), context_(context) {
    setObjectName(QStringLiteral("Form1"));
    // Created before buildControls, because each button and field registers its hover cursor with
    // it there.
    pointer_ = new WindowPointer(*this);
    buildControls();
}

Form1::~Form1() = default;

void Form1::buildControls() {
    setFont(arialFont(9, false));
    setFixedSize(twips(8040), twips(3645));

    Frame1 =
        place(new QGroupBox(QStringLiteral("MySQL Login"), this), "Frame1", 120, 120, 7800, 2865);
    Label2 = place(new QLabel(QStringLiteral("Server:"), Frame1), "Label2", 240, 405, 1095, 255);
    Text1 = place(new QLineEdit(Frame1), "Text1", 1320, 360, 4575, 345);
    Label9 = place(new QLabel(QStringLiteral("Port:"), Frame1), "Label9", 6000, 405, 495, 255);
    Text5 = place(new QLineEdit(Frame1), "Text5", 6480, 360, 1095, 345);
    Label1 = place(new QLabel(QStringLiteral("Username:"), Frame1), "Label1", 240, 885, 1095, 255);
    Text2 = place(new QLineEdit(Frame1), "Text2", 1320, 840, 6255, 345);
    Label4 = place(new QLabel(QStringLiteral("Password:"), Frame1), "Label4", 240, 1365, 1095, 255);
    Text3 = place(new QLineEdit(Frame1), "Text3", 1320, 1320, 6255, 345);
    Label3 = place(new QLabel(QStringLiteral("Database:"), Frame1), "Label3", 240, 1845, 975, 255);
    Text4 = place(new QLineEdit(Frame1), "Text4", 1320, 1800, 6255, 345);
    PushButton5 = place(new QPushButton(QStringLiteral("Test Connection"), Frame1), "PushButton5",
                        240, 2280, 3600, 405);
    PushButton4 = place(new QPushButton(QStringLiteral("Help"), Frame1), "PushButton4", 3960, 2280,
                        3600, 405);
    PushButton3 =
        place(new QPushButton(QStringLiteral("Next >"), this), "PushButton3", 120, 3120, 7800, 405);

    Text3->setEchoMode(QLineEdit::Password);
    // The platform's mask character may be a dot; the password shows as stars.
    Text3->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    Frame1->setFont(arialFont(9, true));
    for (QWidget* widget : std::initializer_list<QWidget*>{Label1, Label2, Label3, Label4, Label9,
                                                           Text1, Text2, Text3, Text4, Text5}) {
        widget->setFont(arialFont(9, true));
    }
    for (QPushButton* button : {PushButton3, PushButton4, PushButton5}) {
        button->setFont(arialFont(11.25, true));
        button->setAutoDefault(false);
        pointer_->watch(button, WindowPointer::Hover::Hand);
    }
    // Design colours: a white frame and white labels.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{Frame1, Label1, Label2, Label3, Label4, Label9}) {
        setBackground(*widget, Qt::white);
    }
    pointer_->watch(Frame1, WindowPointer::Hover::Arrow);

    // Tab order: the five fields, the frame's buttons, then "Next >".
    setTabOrder(Text1, Text5);
    setTabOrder(Text5, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Text4);
    setTabOrder(Text4, PushButton5);
    setTabOrder(PushButton5, PushButton4);
    setTabOrder(PushButton4, PushButton3);
    // The frame takes no focus, so tabbing moves only between the fields and buttons listed above.
    Frame1->setFocusPolicy(Qt::NoFocus);

    // Each field writes its text to its settings key on every change, the password included, so
    // the store holds what the window shows.
    connectFieldToKey(Text1, keys::kServer);
    connectFieldToKey(Text2, keys::kUser);
    connectFieldToKey(Text3, keys::kPassword);
    connectFieldToKey(Text4, keys::kDatabase);
    connectFieldToKey(Text5, keys::kPort);

    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
}

void Form1::connectFieldToKey(QLineEdit* field, const QString& key) {
    // The key is captured by value, since the lambda outlives this call and the reference it came
    // from.
    connect(field, &QLineEdit::textChanged, this,
            [this, key](const QString& text) { context_.settings.write(key, text); });
    field->installEventFilter(this);
    pointer_->watch(field, WindowPointer::Hover::Arrow);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // The selection is queued with the field as context object, so it is dropped if the field
        // is destroyed first.
        if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            // After the focus change settles, so a mouse click does not undo the selection.
            QTimer::singleShot(0, field, [field] { field->setSelection(0, field->text().size()); });
        }
    }
    // The event is never consumed here; focus handling goes on as usual.
    return QWidget::eventFilter(watched, event);
}

void Form1::ApplySkin() {
    // Without the skin file the default colours stay.
    if (!FileExists(context_.programFolder + QLatin1String(kSkinFileTail))) {
        return;
    }
    ApplyFaceColors(*this);
}

bool Form1::Form_Load() {
    ApplySkin();
    CenterWindow(*this);
    setWindowTitle(kAppTitle);
    setWindowIcon(QApplication::windowIcon());
    const QString handCursor = context_.programFolder + QLatin1String(kHandCursorTail);
    if (FileExists(handCursor)) {
        pointer_->loadHandCursor(handCursor);
    }
    SplashShow(context_);

    const SettingsStore& settings = context_.settings;
    // setText fires textChanged, so each loaded value, or its default "localhost" or "3306", is
    // written back to its key at once.
    Text1->setText(settings.readText(keys::kServer, QStringLiteral("localhost")));
    Text2->setText(settings.readText(keys::kUser, QString()));
    Text3->setText(settings.readText(keys::kPassword, QString()));
    Text4->setText(settings.readText(keys::kDatabase, QString()));
    Text5->setText(settings.readText(keys::kPort, QStringLiteral("3306")));

    // Read from the fields just filled, not from the settings directly.
    const ConnectionProfile login = profile();
    // The password may be empty: only server, user, port and database must be filled for the
    // automatic attempt.
    if (!login.server.isEmpty() && !login.user.isEmpty() && !login.port.isEmpty() &&
        !login.database.isEmpty()) {
        bool reachable = false;
        try {
            reachable = CanConnectToMySQL(login);
        } catch (const Failure&) {
            reachable = false;  // no access layer: the user sees the login window
        }
        if (reachable) {
            // If the saved login connects and Form2 ends up visible, Form_Load returns false and
            // the login stays hidden; if Form2 was not shown, it returns true.
            PushButton3_Click();
            return !(form2_ && form2_->isVisible());
        }
    }
    return true;
}

ConnectionProfile Form1::profile() const {
    return ConnectionProfile{Text1->text(), Text2->text(), Text3->text(), Text4->text(),
                             Text5->text()};
}

void Form1::showLogin() {
    show();
}

Form2& Form1::searchWindow() {
    if (!form2_) {
        // Stored only after Form_Load returns, so a throwing Form_Load leaves form2_ empty and the
        // next call builds a new window.
        auto window = std::make_unique<Form2>(context_, *this);
        window->Form_Load();
        form2_ = std::move(window);
    }
    return *form2_;
}

void Form1::PushButton3_Click() {
    ErrorReport report(context_.ui, this, QStringLiteral("Form1.PushButton3_Click"));
    bool reachable = false;
    // A failed step or an unreachable server ends the click here with the login window unchanged.
    if (!report.step(100, [&] { reachable = CanConnectToMySQL(profile()); }) || !reachable) {
        return;
    }
    // The first click creates and loads Form2; every later click reuses it and refills Combo2 with
    // the current tables.
    report.step(102, [&] {
        Form2& search = searchWindow();
        AddMySQLToCombo(*search.Combo2, search.discoveryContext());
    });
    report.step(104, [&] {
        // form2_ stays empty when creating it in the previous step threw.
        if (form2_) {
            form2_->show();
        }
    });
    // Without a search window to show, hiding the login would leave no window at all.
    report.step(106, [&] {
        if (form2_ && form2_->isVisible()) {
            hide();
        }
    });
}

void Form1::PushButton4_Click() {
    ErrorReport report(context_.ui, this, QStringLiteral("Form1.PushButton4_Click"));
    report.step(114, [&] { context_.ui.showMessage(this, loginHelpText(), kAppTitle); });
}

void Form1::PushButton5_Click() {
    ErrorReport report(context_.ui, this, QStringLiteral("Form1.PushButton5_Click"));
    // Left empty when its construction step fails; the throw below then routes that case to the
    // same failure message.
    std::optional<db::Connection> connection;
    report.step(100, [&] { connection.emplace(); });
    try {
        pointer_->set(MousePointer::Hourglass);
        // Events are processed so the hourglass shows before the connection attempt.
        context_.ui.processEvents();
        if (!connection) {
            throw Failure(QStringLiteral("The database-access layer is not available."));
        }
        connection->open(BuildConnectionString(profile()));
        context_.ui.showMessage(this, QStringLiteral("Connection successful."), kAppTitle);
        pointer_->set(MousePointer::Default);
    } catch (const std::exception&) {
        // The driver's own description is not shown here; the message says what to check.
        context_.ui.showMessage(
            this,
            QStringLiteral("Could not connect. Please check with your administrator. Make sure you "
                           "are allowed to connect to your database remotely and not just through "
                           "web-based control panels."),
            kAppTitle);
        pointer_->set(MousePointer::Default);
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    // Accepted first; endProgram then sets the ending flag and quits the event loop, so long
    // event-processing loops unwind.
    event->accept();
    endProgram();
}

}  // namespace fs
