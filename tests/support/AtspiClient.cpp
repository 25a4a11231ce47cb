/*
 * Gives tests a client of the AT-SPI accessibility bus over D-Bus. connectToBus must run first: it
 * reads the bus address from the session bus, opens a separate named connection and routes object,
 * window and focus event signals to received(), which counts them in events_ and byKind_. listen()
 * then registers those event kinds with the registry. Every query goes through call(), which waits
 * for an asynchronous reply in waitFor. property, children and referenceIn give empty results for
 * error replies, while applications and find build on children.
 */
#include "support/AtspiClient.h"

#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

namespace fs::test {
namespace {

// Bounds both the D-Bus call timeout in call() and the local event loop in waitFor, so a silent
// peer ends a wait after 30 seconds.
constexpr int kCallTimeoutMs = 30000;
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// Returns at once when the call has already finished; otherwise it runs a nested event loop until
// the reply arrives or the timeout fires, which also lets incoming signals reach received() during
// the wait.
QDBusMessage waitFor(const QDBusPendingCall& pending) {
    QDBusPendingCallWatcher watcher(pending);
    if (!watcher.isFinished()) {
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kCallTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return watcher.reply();
}

// An (so) reference: the object's service and path.
AtspiClient::Object readReference(const QDBusArgument& argument) {
    AtspiClient::Object object;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> object.service >> path;
    argument.endStructure();
    object.path = path.path();
    return object;
}

}  // namespace

// Asks the session bus for the accessibility bus address first; on either failure `error` receives
// the reason and false is returned, so `error` must point to a string.
bool AtspiClient::connectToBus(QString* error) {
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage answer = QDBusConnection::sessionBus().call(ask);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        *error = QStringLiteral("no AT-SPI bus on the session bus: ") + answer.errorMessage();
        return false;
    }
    bus_ = QDBusConnection::connectToBus(answer.arguments().first().toString(),
                                         QStringLiteral("fieldsifter-test-atspi-client"));
    if (!bus_.isConnected()) {
        *error = QStringLiteral("cannot connect to the AT-SPI bus: ") + bus_.lastError().message();
        return false;
    }
    // Every signal of every object interface, from any sender.
    for (const char* interface : {"org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window",
                                  "org.a11y.atspi.Event.Focus"}) {
        bus_.connect(QString(), QString(), QLatin1String(interface), QString(), this,
                     SLOT(received(QDBusMessage)));
    }
    return true;
}

bool AtspiClient::listen(QString* error) {
    // One registration per event prefix; the first failing reply stops the loop, and the remaining
    // prefixes stay unregistered.
    for (const char* event : {"object:", "window:", "focus:"}) {
        QDBusMessage registration =
            QDBusMessage::createMethodCall(kRegistry, QStringLiteral("/org/a11y/atspi/registry"),
                                           kRegistry, QStringLiteral("RegisterEvent"));
        // The event, the properties wanted with it (none) and the application (any).
        registration << QString::fromLatin1(event) << QStringList() << QString();
        const QDBusMessage answer = waitFor(bus_.asyncCall(registration));
        if (answer.type() != QDBusMessage::ReplyMessage) {
            *error = QStringLiteral("RegisterEvent failed: ") + answer.errorMessage();
            return false;
        }
    }
    return true;
}

void AtspiClient::received(const QDBusMessage& message) {
    ++events_;
    // Counts by the last part of the interface plus the member: a StateChanged signal on
    // org.a11y.atspi.Event.Object is filed under Object:StateChanged.
    ++byKind_[message.interface().section(u'.', -1) + u':' + message.member()];
}

QDBusMessage AtspiClient::call(const Object& object, const QString& interface,
                               const QString& method, const QVariantList& arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    message.setArguments(arguments);
    return waitFor(bus_.asyncCall(message, kCallTimeoutMs));
}

QVariant AtspiClient::property(const Object& object, const QString& interface,
                               const QString& name) {
    // Uses the standard Properties.Get, whose reply wraps the value in a variant; an error reply,
    // or one without arguments, gives an invalid QVariant.
    const QDBusMessage answer = call(object, QStringLiteral("org.freedesktop.DBus.Properties"),
                                     QStringLiteral("Get"), {interface, name});
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        return QVariant();
    }
    return answer.arguments().first().value<QDBusVariant>().variant();
}

// Waits for the reply to a GetRole call and then ignores it; by then every signal that the
// object's service sent earlier has arrived ahead of that reply.
void AtspiClient::sync(const Object& object) {
    // Messages from one sender arrive in the order it sent them.
    call(object, kAccessible, QStringLiteral("GetRole"));
}

QList<AtspiClient::Object> AtspiClient::children(const Object& object) {
    QList<Object> found;
    const QDBusMessage answer = call(object, kAccessible, QStringLiteral("GetChildren"));
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        return found;
    }
    // The reply is an array of (so) references, read one structure at a time until atEnd.
    const QDBusArgument list = answer.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        found << readReference(list);
    }
    list.endArray();
    return found;
}

// Reads a single reference from the first argument of a reply; an error or empty reply gives a
// default Object.
AtspiClient::Object AtspiClient::referenceIn(const QDBusMessage& answer) {
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        return Object();
    }
    return readReference(answer.arguments().first().value<QDBusArgument>());
}

QList<AtspiClient::Object> AtspiClient::applications() {
    return children({kRegistry, QStringLiteral("/org/a11y/atspi/accessible/root")});
}

// Searches breadth-first: depth 0 checks `root` itself, so maxDepth 0 tests only the root and
// maxDepth 2 reaches grandchildren. The first match in child order at the shallowest level wins,
// and Object() comes back when nothing matches.
AtspiClient::Object AtspiClient::find(const Object& root, uint role, int maxDepth) {
    QList<Object> level{root};
    for (int depth = 0; depth <= maxDepth && !level.isEmpty(); ++depth) {
        QList<Object> next;
        for (const Object& object : level) {
            const QDBusMessage answer = call(object, kAccessible, QStringLiteral("GetRole"));
            // A failed GetRole only rules out this object; its children are still queued for the
            // next level.
            if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
                answer.arguments().first().toUInt() == role) {
                return object;
            }
            next << children(object);
        }
        level = next;
    }
    return Object();
}

}  // namespace fs::test
