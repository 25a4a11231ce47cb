/*
 * Builds and shows the start-up splash: a picture label, a check box and four black lines on a
 * white window. showSplash checks the "ShowAgain" setting, takes the first file in the program's
 * splash folder and loads it. It then shows and centres the window, waits while events run, and
 * hides it. loadPicture must run before the window is shown, because it sizes the window and moves
 * the check box and lines to fit the picture. A click on the check box writes the setting at once.
 */
#include "gui/shell/SplashWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <memory>

#include "core/settings/SettingsStore.h"
#include "gui/shell/AppContext.h"
#include "gui/shell/FaceColors.h"
#include "gui/shell/Fonts.h"
#include "gui/shell/Geometry.h"
#include "gui/shell/ProgramFiles.h"
#include "gui/shell/WaitSeconds.h"
#include "gui/shell/WindowCentring.h"

namespace fs {
namespace {

// The strip under the picture that holds the check box.
constexpr int kStripTwips = 300;
// Space between the check box's bottom and the window's bottom edge.
constexpr int kCheckGapTwips = 20;
// Border lines are drawn to this far end and clipped by the window edge.
constexpr int kLineEndTwips = 10000;

// A black-filled frame with no geometry yet; drawLine gives it its place.
QFrame* makeLine(QWidget* parent, const char* name) {
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    setBackground(*line, Qt::black);
    return line;
}

// A horizontal or vertical line shape from (x1, y1) to (x2, y2) in twips, one pixel thick.
void drawLine(QFrame* line, int x1, int y1, int x2, int y2) {
    // For a 400-pixel-wide picture (6000 twips), the right line from x 5990 gets left 399, width
    // max(1, 399 - 399) = 1, and height 10000 / 15 = 666, clipped to the window.
    const int left = twips(std::min(x1, x2));
    const int top = twips(std::min(y1, y2));
    line->setGeometry(left, top, std::max(1, twips(std::max(x1, x2)) - left),
                      std::max(1, twips(std::max(y1, y2)) - top));
    // Keeps the line above the picture label, which covers the whole window.
    line->raise();
}

}  // namespace

SplashWindow::SplashWindow(SettingsStore& settings) : QWidget(nullptr), settings_(settings) {
    setObjectName(QStringLiteral("splashWindow"));
    setWindowTitle(kAppTitle);
    setWindowIcon(QApplication::windowIcon());
    // Closing the splash during start-up must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setBackground(*this, Qt::white);

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // A first place only; loadPicture moves the box into the strip once the picture's height is
    // known.
    hideNextTime_ = place(new QCheckBox(QStringLiteral("Hide this at next startup"), this),
                          "hideNextTime", 120, 0, 4215, 375);
    hideNextTime_->setFont(arialFont(9, true));
    setBackground(*hideNextTime_, Qt::white);
    connect(hideNextTime_, &QCheckBox::clicked, this, &SplashWindow::hideNextTimeChanged);

    leftBorder_ = makeLine(this, "leftBorder");
    topBorder_ = makeLine(this, "topBorder");
    rightBorder_ = makeLine(this, "rightBorder");
    bottomBorder_ = makeLine(this, "bottomBorder");
}

bool SplashWindow::loadPicture(const QString& path) {
    QPixmap picture;
    if (!picture.load(path)) {
        return false;
    }
    picture_->setPixmap(picture);
    // Logical pixels, so the window size does not grow with the picture's device pixel ratio.
    const QSize size = picture.deviceIndependentSize().toSize();
    const int width = size.width() * kTwipsPerPixel;
    // A 400 x 300 picture gives 6000 x 4800 twips: a 400 x 320 pixel window with the strip
    // included in the label's height.
    const int height = size.height() * kTwipsPerPixel + kStripTwips;
    place(picture_, "picture", 0, 0, width, height);
    setFixedSize(twips(width), twips(height));

    const int checkHeight = 375;
    // With a height of 4800 twips, the box's top is 4800 - 375 - 20 = 4405 twips, which is pixel
    // 293.
    place(hideNextTime_, "hideNextTime", 120, height - checkHeight - kCheckGapTwips, 4215,
          checkHeight);

    drawLine(leftBorder_, 0, 0, 0, kLineEndTwips);
    drawLine(topBorder_, 0, 0, kLineEndTwips, 0);
    // Ten twips inside the far edge falls in the last pixel column or row, so the line stays
    // visible.
    drawLine(rightBorder_, width - 10, 0, width - 10, kLineEndTwips);
    drawLine(bottomBorder_, 0, height - 10, kLineEndTwips, height - 10);
    return true;
}

void SplashWindow::hideNextTimeChanged() {
    // "1" when ticked; showSplash skips the splash for any nonzero value.
    settings_.write(keys::kShowAgain,
                    hideNextTime_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void showSplash(AppContext& context) {
    if (context.settings.readNumber(keys::kShowAgain, 0) != 0) {
        return;
    }
    // The first file in name order, so the choice does not depend on the file system.
    const QString folder = context.programFolder + QLatin1String(kSplashFolderTail);
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        return;
    }
    const QString picture = folder + files.constFirst();
    // A listed name can still fail here, for example when its modification time cannot be read.
    if (!FileExists(picture)) {
        return;
    }
    // The window is destroyed when this function returns, on every path.
    const auto splash = std::make_unique<SplashWindow>(context.settings);
    if (!splash->loadPicture(picture)) {
        return;
    }
    splash->show();
    // Centred after show: the window system adds the frame only once the window is on screen.
    CenterWindow(*splash);
    // Events keep running during the wait, so a click on the check box is stored before the splash
    // hides.
    WaitSeconds(context.splashSeconds);
    splash->hide();
}

}  // namespace fs
