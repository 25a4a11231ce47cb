#include "keyring/DesktopKeyring.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <memory>

namespace fs {
namespace {

// Silent unless asked for (QT_LOGGING_RULES="fieldsifter.keyring.info=true"): without a keyring
// the program behaves as it always did, so there is nothing to tell the user.
Q_LOGGING_CATEGORY(lcKeyring, "fieldsifter.keyring", QtWarningMsg)

using Outcome = SecretStore::Lookup::Outcome;

}  // namespace

DesktopKeyring::DesktopKeyring(std::chrono::milliseconds patience) : patience_(patience) {}

SecretStore::Lookup DesktopKeyring::read(const QString& name) {
    if (!whyNone_.isEmpty()) {
        return {Outcome::NoKeyring, QString()};
    }
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(name);
    if (!finish(job)) {
        return {Outcome::NoKeyring, QString()};
    }
    const std::unique_ptr<QKeychain::ReadPasswordJob> done(job);
    switch (done->error()) {
        case QKeychain::NoError:
            return {Outcome::Found, done->textData()};
        case QKeychain::EntryNotFound:
            return {Outcome::NotFound, QString()};
        default:
            giveUp(done->errorString());
            return {Outcome::NoKeyring, QString()};
    }
}

bool DesktopKeyring::write(const QString& name, const QString& secret) {
    if (!whyNone_.isEmpty()) {
        return false;
    }
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(name);
    job->setTextData(secret);
    if (!finish(job)) {
        return false;
    }
    const std::unique_ptr<QKeychain::WritePasswordJob> done(job);
    if (done->error() != QKeychain::NoError) {
        giveUp(done->errorString());
        return false;
    }
    return true;
}

bool DesktopKeyring::finish(QKeychain::Job* job) {
    // Never the plain-text copy in a settings file that QtKeychain can fall back on: without a
    // keyring the program's own file keeps the password, as it always did.
    job->setInsecureFallback(false);
    // The caller deletes a finished job. One the keyring never answered must live on (the
    // library's pending call still points at it) and deletes itself if the answer comes.
    job->setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(patience_, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    job->start();
    // Timers, painting and the bus go on; clicks and keystrokes wait until the job is done, so
    // the window that asked is not re-entered halfway through a write.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        job->setAutoDelete(true);
        giveUp(QStringLiteral("no answer within %1 ms").arg(patience_.count()));
        return false;
    }
    return true;
}

void DesktopKeyring::giveUp(const QString& reason) {
    whyNone_ = reason.isEmpty() ? QStringLiteral("the keyring failed") : reason;
    qCInfo(lcKeyring) << "no keyring, the settings file keeps the password:" << whyNone_;
}

}  // namespace fs
