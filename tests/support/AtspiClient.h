#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

namespace fs::test {

// An accessibility client on the AT-SPI bus of the session, as a screen reader is one: it
// registers for the events of every application and counts what arrives, and it reads objects
// on demand. Its calls wait in a local event loop, so the application it reads may be this very
// process: the accessibility bridge answers on the same thread.
class AtspiClient : public QObject {
    Q_OBJECT

public:
    struct Object {
        QString service;
        QString path;
        bool isValid() const { return !service.isEmpty(); }
    };

    // Connects to the AT-SPI bus that the session bus names; false with `error` when there is
    // none (no at-spi-bus-launcher on the session).
    bool connectToBus(QString* error);
    // Registers for every object, window and focus event, as a screen reader does.
    bool listen(QString* error);

    // Signals received from accessible objects so far, all kinds together and by kind.
    qint64 eventCount() const { return events_; }
    const QHash<QString, qint64>& eventsByKind() const { return byKind_; }

    // Calls `method` and waits for its answer (an error message when there is none in time).
    QDBusMessage call(const Object& object, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});
    QVariant property(const Object& object, const QString& interface, const QString& name);
    // Waits until everything `object`'s application sent before now has arrived.
    void sync(const Object& object);

    // The applications the registry lists on the desktop.
    QList<Object> applications();
    // The first object with `role` (an AT-SPI role number) under `root`, breadth first; an
    // invalid object when there is none.
    Object find(const Object& root, uint role, int maxDepth = 6);
    QList<Object> children(const Object& object);
    // The object an answer names (an (so) reference as its first argument); invalid when none.
    static Object referenceIn(const QDBusMessage& answer);

private Q_SLOTS:
    void received(const QDBusMessage& message);

private:
    QDBusConnection bus_{QString()};
    qint64 events_ = 0;
    QHash<QString, qint64> byKind_;
};

// AT-SPI role numbers.
inline constexpr uint kRoleTable = 55;
inline constexpr uint kRoleTreeTable = 65;
inline constexpr uint kRoleTree = 64;

}  // namespace fs::test
