#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;

namespace fs {

struct AppContext;
class SettingsStore;

// The splash window: a picture at its own size with a strip below it holding the check box that
// switches the splash off for later starts, framed by four border lines.
class Splash : public QWidget {
    Q_OBJECT

public:
    explicit Splash(SettingsStore& settings);

    // Loads the picture and fits the window around it; false when the file is not a readable
    // picture.
    bool loadPicture(const QString& path);

    void Check1_Click();

    QLabel* Image1;
    QCheckBox* Check1;
    QFrame* Line1;
    QFrame* Line2;
    QFrame* Line3;
    QFrame* Line4;

private:
    SettingsStore& settings_;
};

// Shows the splash picture for `context.splashSeconds`, unless "ShowAgain" switches it off or the
// "Splash" folder next to the program holds no readable picture. Returns once it is hidden again.
void SplashShow(AppContext& context);

}  // namespace fs
