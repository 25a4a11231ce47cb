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
class SplashWindow : public QWidget {
    Q_OBJECT

public:
    explicit SplashWindow(SettingsStore& settings);

    // Loads the picture and fits the window around it; false when the file is not a readable
    // picture.
    bool loadPicture(const QString& path);

private:
    // Stores the check box's state for the next start.
    void hideNextTimeChanged();

    SettingsStore& settings_;
    QLabel* picture_;
    QCheckBox* hideNextTime_;
    QFrame* leftBorder_;
    QFrame* topBorder_;
    QFrame* rightBorder_;
    QFrame* bottomBorder_;
};

// Shows the splash picture for `context.splashSeconds`, unless "ShowAgain" switches it off or the
// "Splash" folder next to the program holds no readable picture. Returns once it is hidden again.
void showSplash(AppContext& context);

}  // namespace fs
