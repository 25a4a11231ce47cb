#include "support/WindowChecks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSettings>
#include <QThread>
#include <QTreeWidget>
#include <QtTest>

#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/discovery/TableDiscovery.h"
#include "core/results/ResultsModel.h"
#include "core/settings/SettingsStore.h"
#include "gui/search/SearchWindow.h"
#include "gui/shell/Chooser.h"
#include "support/Controls.h"
#include "support/TestServer.h"

namespace fs::test {

QStringList comboTexts(const QComboBox& combo) {
    QStringList texts;
    for (int row = 0; row < combo.count(); ++row) {
        texts << combo.itemText(row);
    }
    return texts;
}

QString captionOf(const QWidget* control) {
    if (const auto* frame = qobject_cast<const QGroupBox*>(control)) {
        return frame->title();
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    return QString();
}

QStringList fieldNames(const QTreeWidget& list) {
    QStringList names;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        names << list.topLevelItem(row)->text(0);
    }
    return names;
}

bool everyFieldTicked(const QTreeWidget& list) {
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list.topLevelItem(row);
        if (!(item->flags() & Qt::ItemIsUserCheckable) || item->checkState(0) != Qt::Checked ||
            item->childCount() != 0) {
            return false;
        }
    }
    return true;
}

QStringList serverTables(const QString& database) {
    db::Connection connection;
    connection.open(BuildConnectionString(TestServer::adminProfile(database)));
    db::RecordSet tables = connection.execute(QStringLiteral("SHOW TABLES;"));
    QStringList names;
    for (; !tables.eof(); tables.moveNext()) {
        names << tables.field(0).text.toString();
    }
    return names;
}

QMap<QString, QString> storedValues(const QString& settingsPath) {
    QSettings file(settingsPath, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("Fieldsifter"));
    QMap<QString, QString> values;
    for (const QString& key : file.allKeys()) {
        values.insert(key, file.value(key).toString());
    }
    return values;
}

void moveMouse(QWidget* widget, QPoint pos) {
    if (pos.isNull()) {
        pos = widget->rect().center();
    }
    QWidget* window = widget->window();
    QWindow* handle = window->windowHandle();
    const QPoint local = widget->mapTo(window, pos);
    // A mouse coming from outside enters the window first, as the window system tells it.
    static QPointer<QWindow> entered;
    if (entered != handle) {
        QEnterEvent enter(local, local, handle->mapToGlobal(QPointF(local)));
        QCoreApplication::sendEvent(handle, &enter);
        entered = handle;
    }
    QTest::mouseMove(handle, local);
}

void verifyStateAfterNext(SearchWindow& window, const SettingsStore& settings) {
    QVERIFY(window.isVisible());
    QCOMPARE(tableChooser(window)->currentIndex(), 0);
    QCOMPARE(tableChooser(window)->currentText(), kSearchAllTables);
    QCOMPARE(window.results().rowTotal(), 0);
    QVERIFY(!entireRowOption(window)->isEnabled());
    QVERIFY(!entireRowOption(window)->isChecked());
    QVERIFY(exactCellOption(window)->isChecked());
    QCOMPARE(settings.readText(keys::kEntireRow, QString()), QStringLiteral("False"));
    QCOMPARE(settings.readText(keys::kExactCells, QString()), QStringLiteral("True"));
}

void runSearch(SearchWindow& window, const std::function<void()>& whileRunning) {
    constexpr qint64 kLongestSearchMs = 10 * 60 * 1000;
    startButton(window)->click();
    QElapsedTimer running;
    running.start();
    while (window.searching()) {
        if (running.elapsed() > kLongestSearchMs) {
            qFatal("The search did not end within %lld ms", kLongestSearchMs);
        }
        if (whileRunning) {
            whileRunning();
        }
        QCoreApplication::processEvents();
        if (window.searching()) {
            QThread::msleep(1);
        }
    }
}

void chooseCriterion(SearchWindow& window, criteria::Criterion criterion) {
    chooseRow(*criterionChooser(window), int(criterion) - 1);
}

QList<QStringList> resultRows(const ResultsModel& results) {
    QList<QStringList> rows;
    for (qsizetype row = 0; row < results.rowTotal(); ++row) {
        rows << results.row(row);
    }
    return rows;
}

QStringList resultHeaders(const ResultsModel& results) {
    QStringList headers;
    for (const auto& column : results.columns()) {
        headers << column.header;
    }
    return headers;
}

}  // namespace fs::test
