#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QtTest>

#include "support/AppFixture.h"
#include "support/WindowChecks.h"

using fs::test::AppFixture;
using fs::test::captionOf;

namespace {

// The room a control's caption is drawn in, from the style, at the control's own geometry.
QRect captionRoom(const QWidget* control) {
    QStyleOptionButton option;
    option.initFrom(control);
    if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        option.text = box->text();
        return control->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, control);
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(control)) {
        option.text = radio->text();
        return control->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, control);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        option.text = button->text();
        return control->style()->subElementRect(QStyle::SE_PushButtonContents, &option, control);
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(control)) {
        // The title sits on the frame's top edge, inside its outer corners.
        return QRect(0, 0, frame->width(), frame->fontMetrics().height());
    }
    return control->contentsRect();
}

// Captions that do not fit their controls at the fonts the program really gets, with the widths
// needed and given.
QStringList cutCaptions(const QWidget* window) {
    QStringList cut;
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        const QString caption = captionOf(control);
        if (caption.trimmed().isEmpty()) {
            continue;
        }
        const QFontMetrics metrics(control->font());
        // Trailing blanks of a caption may run past the edge: nothing of them shows.
        const QRect needed = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextShowMnemonic,
                                                  caption.trimmed());
        const QRect room = captionRoom(control);
        if (needed.width() > room.width() || metrics.height() > room.height()) {
            cut << QStringLiteral("%1 (%2x%3 in %4x%5, %6)")
                       .arg(caption)
                       .arg(needed.width())
                       .arg(metrics.height())
                       .arg(room.width())
                       .arg(room.height())
                       .arg(QFontInfo(control->font()).family());
        }
    }
    return cut;
}

}  // namespace

class CaptionFitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyCaptionFitsItsControl() {
        AppFixture app;
        QWidget* login = &app.program->loginWindow();
        QWidget* search = &app.program->searchWindow();
        qInfo() << "face used:" << QFontInfo(login->font()).family();
        QStringList cut;
        for (QWidget* window : {login, search}) {
            window->show();
            cut << cutCaptions(window);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(CaptionFitTest)
#include "test_caption_fit.moc"
