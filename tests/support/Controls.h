/*
 * Looks up the named widgets of the program's windows for tests. control<Control>() searches the
 * window's descendants by object name with findChild, which returns only a child that is also a
 * Control. When nothing matches it stops the whole program with qFatal, so a renamed widget or a
 * changed widget type fails loudly instead of yielding null. Each inline helper pairs one object
 * name with its expected widget type. Passing a window that lacks the name also ends in qFatal.
 */
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>

namespace fs::test {

// The control of `window` named `name`, found as a user's tools find it: by its object name. A
// control that is missing or of another kind ends the test program.
template <class Control>
Control* control(const QWidget& window, const char* name) {
    // findChild searches recursively and casts with qobject_cast. A widget with the right name but
    // an unrelated class is therefore not found, while a subclass of Control is.
    auto* found = window.findChild<Control*>(QLatin1String(name));
    if (!found) {
        // qFatal aborts, so callers never get null and need no check. The message names the wanted
        // class, the name and the window's object name, which may be empty.
        qFatal("No %s named %s in %s", Control::staticMetaObject.className(), name,
               qPrintable(window.objectName()));
    }
    return found;
}

// The login window's controls.
inline QLineEdit* serverEdit(const QWidget& w) {
    return control<QLineEdit>(w, "serverEdit");
}
inline QLineEdit* userEdit(const QWidget& w) {
    return control<QLineEdit>(w, "userEdit");
}
inline QLineEdit* passwordEdit(const QWidget& w) {
    return control<QLineEdit>(w, "passwordEdit");
}
inline QLineEdit* databaseEdit(const QWidget& w) {
    return control<QLineEdit>(w, "databaseEdit");
}
inline QLineEdit* portEdit(const QWidget& w) {
    return control<QLineEdit>(w, "portEdit");
}
inline QPushButton* testConnectionButton(const QWidget& w) {
    return control<QPushButton>(w, "testConnectionButton");
}
inline QPushButton* nextButton(const QWidget& w) {
    return control<QPushButton>(w, "nextButton");
}
// The login window and the search window each have a "Help" button.
inline QPushButton* helpButton(const QWidget& w) {
    return control<QPushButton>(w, "helpButton");
}

// The search window's controls.
inline QComboBox* tableChooser(const QWidget& w) {
    return control<QComboBox>(w, "tableChooser");
}
// A plain QTreeView named fieldList would end the test, because a QTreeWidget is required here.
inline QTreeWidget* fieldList(const QWidget& w) {
    return control<QTreeWidget>(w, "fieldList");
}
inline QComboBox* criterionChooser(const QWidget& w) {
    return control<QComboBox>(w, "criterionChooser");
}
inline QRadioButton* exactCellOption(const QWidget& w) {
    return control<QRadioButton>(w, "exactCellOption");
}
inline QRadioButton* entireRowOption(const QWidget& w) {
    return control<QRadioButton>(w, "entireRowOption");
}
inline QCheckBox* matchCase(const QWidget& w) {
    return control<QCheckBox>(w, "matchCase");
}
inline QPushButton* startButton(const QWidget& w) {
    return control<QPushButton>(w, "startButton");
}
inline QPushButton* switchDatabaseButton(const QWidget& w) {
    return control<QPushButton>(w, "switchDatabaseButton");
}
// Only QTreeView is required, so a QTreeWidget with this name would match too.
inline QTreeView* resultsView(const QWidget& w) {
    return control<QTreeView>(w, "resultsView");
}
inline QPushButton* saveTextButton(const QWidget& w) {
    return control<QPushButton>(w, "saveTextButton");
}
inline QPushButton* saveCommaDelimitedButton(const QWidget& w) {
    return control<QPushButton>(w, "saveCommaDelimitedButton");
}
inline QPushButton* copyButton(const QWidget& w) {
    return control<QPushButton>(w, "copyButton");
}
inline QPushButton* clearButton(const QWidget& w) {
    return control<QPushButton>(w, "clearButton");
}
inline QProgressBar* progressBar(const QWidget& w) {
    return control<QProgressBar>(w, "progressBar");
}

// The splash window's controls.
inline QLabel* picture(const QWidget& w) {
    return control<QLabel>(w, "picture");
}
inline QCheckBox* hideNextTime(const QWidget& w) {
    return control<QCheckBox>(w, "hideNextTime");
}
// QLabel derives from QFrame, so a label carrying one of these four border names would also be
// accepted.
inline QFrame* leftBorder(const QWidget& w) {
    return control<QFrame>(w, "leftBorder");
}
inline QFrame* topBorder(const QWidget& w) {
    return control<QFrame>(w, "topBorder");
}
inline QFrame* rightBorder(const QWidget& w) {
    return control<QFrame>(w, "rightBorder");
}
inline QFrame* bottomBorder(const QWidget& w) {
    return control<QFrame>(w, "bottomBorder");
}

}  // namespace fs::test
