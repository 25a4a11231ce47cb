/*
 * Turns the client's option settings into a TlsPolicy and applies it to a library handle around a
 * login. TlsPolicy::from reads the settings once: ssl-mode first, else a false ssl or ssl-enforce,
 * and then a true ssl-verify-server-cert overrides either. It records a refusal for settings that
 * cannot be honoured. applyTlsPolicy sets the handle's options before connecting,
 * refusalAfterLogin checks the finished login, and describeLoginFailure rewords the library's
 * message when a clear-text plugin was kept out.
 */
#include "core/db/TlsPolicy.h"

#include <errmsg.h>
#include <mysql.h>

#include <array>

#include "core/db/OptionFiles.h"

namespace fs::db {
namespace {

struct ModeName {
    const char* name;
    SslMode mode;
};
// The one table for both directions: sslModeName looks up by mode and from() by name, so an
// SslMode without a row here has no name and cannot be chosen.
constexpr std::array kModeNames{
    ModeName{"DISABLED", SslMode::Disabled}, ModeName{"PREFERRED", SslMode::Preferred},
    ModeName{"REQUIRED", SslMode::Required}, ModeName{"VERIFY_CA", SslMode::VerifyCa},
    ModeName{"VERIFY_IDENTITY", SslMode::VerifyIdentity}};

}  // namespace

QString sslModeName(SslMode mode) {
    for (const ModeName& known : kModeNames) {
        if (known.mode == mode) {
            return QLatin1String(known.name);
        }
    }
    // Reached only by a mode that has no row in kModeNames.
    return QString();
}

namespace {

// An empty value leaves the option unset rather than handing the library an empty path or list.
void setText(MYSQL* mysql, mysql_option option, const QByteArray& value) {
    if (!value.isEmpty()) {
        mysql_optionsv(mysql, option, value.constData());
    }
}

}  // namespace

const char kPluginsWithoutClearText[] =
    "mysql_native_password,mysql_old_password,client_ed25519,caching_sha2_password,"
    "sha256_password,auth_gssapi_client";

TlsPolicy TlsPolicy::from(const ClientOptions& options) {
    TlsPolicy policy;
    const auto file = [&](const char* name) {
        // Values are passed to the library as char strings, so they are converted to the local
        // 8-bit encoding.
        return options.value(QString::fromLatin1(name)).toLocal8Bit();
    };
    policy.ca = file("ssl-ca");
    policy.caPath = file("ssl-capath");
    policy.cert = file("ssl-cert");
    policy.key = file("ssl-key");
    policy.cipher = file("ssl-cipher");
    policy.crl = file("ssl-crl");
    policy.crlPath = file("ssl-crlpath");
    policy.tlsVersion = file("tls-version");
    // An unset enable-cleartext-plugin counts as not allowed.
    policy.clearTextAllowed = options.flag(u"enable-cleartext-plugin").value_or(false);

    if (const std::optional<OptionSetting> mode = options.setting(u"ssl-mode")) {
        policy.modeSetting = mode->describe(QStringLiteral("ssl-mode"));
        // Trimmed and upper-cased, so " verify_ca " matches VERIFY_CA.
        const QString name = mode->value.trimmed().toUpper();
        const auto known =
            std::find_if(kModeNames.begin(), kModeNames.end(),
                         [&](const ModeName& m) { return name == QLatin1String(m.name); });
        if (known == kModeNames.end()) {
            policy.refusal =
                policy.modeSetting + QStringLiteral(
                                         " is not one of DISABLED, PREFERRED, REQUIRED, "
                                         "VERIFY_CA and VERIFY_IDENTITY, so no session was "
                                         "opened.");
            // Returns at once with the refusal, so the ssl-verify-server-cert override below is
            // never reached for an unknown mode.
            return policy;
        }
        policy.mode = known->mode;
    } else if (options.flag(u"ssl") == false || options.flag(u"ssl-enforce") == false) {
        // When both are false, ssl is the one named; the setting() dereference relies on flag()
        // having found a value.
        const bool skipped = options.flag(u"ssl") == false;
        policy.modeSetting =
            options.setting(skipped ? u"ssl" : u"ssl-enforce")
                ->describe(skipped ? QStringLiteral("ssl") : QStringLiteral("ssl-enforce"));
        policy.mode = SslMode::Disabled;
    }
    // Verification asked for in any form is never weakened by another setting.
    if (const std::optional<OptionSetting> verify = options.setting(u"ssl-verify-server-cert");
        verify && options.flag(u"ssl-verify-server-cert") == true) {
        policy.modeSetting = verify->describe(QStringLiteral("ssl-verify-server-cert"));
        policy.mode = SslMode::VerifyIdentity;
    }
    // Only VerifyCa is checked for an authority here; the policy keeps its mode and the caller
    // acts on the refusal.
    if (policy.mode == SslMode::VerifyCa && policy.ca.isEmpty() && policy.caPath.isEmpty()) {
        policy.refusal =
            policy.modeSetting + QStringLiteral(
                                     " needs ssl-ca or ssl-capath, the certificate authority "
                                     "to check the server's certificate against, so no "
                                     "session was opened.");
    }
    return policy;
}

bool verifiesServer(const TlsPolicy& policy) {
    return policy.mode == SslMode::VerifyIdentity;
}

void applyTlsPolicy(MYSQL* mysql, const TlsPolicy& policy, bool localSocket) {
    // Disabled sets no TLS option at all, so no file, cipher or version is passed on.
    if (policy.mode != SslMode::Disabled) {
        // TLS whenever the server offers it; despite its name the option does not fail against
        // a server without TLS (refusalAfterLogin() does, where the mode asks for it).
        const my_bool enforce = 1;
        mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &enforce);
        setText(mysql, MYSQL_OPT_SSL_CA, policy.ca);
        setText(mysql, MYSQL_OPT_SSL_CAPATH, policy.caPath);
        setText(mysql, MYSQL_OPT_SSL_CERT, policy.cert);
        setText(mysql, MYSQL_OPT_SSL_KEY, policy.key);
        setText(mysql, MYSQL_OPT_SSL_CIPHER, policy.cipher);
        setText(mysql, MYSQL_OPT_SSL_CRL, policy.crl);
        setText(mysql, MYSQL_OPT_SSL_CRLPATH, policy.crlPath);
        setText(mysql, MARIADB_OPT_TLS_VERSION, policy.tlsVersion);
    }
    if (verifiesServer(policy)) {
        // The only setting with which the library itself fails closed, before anything is sent.
        const my_bool verify = 1;
        mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    }
    // Example: a TCP login in Required mode without enable-cleartext-plugin gets the restricted
    // list, so a server asking for mysql_clear_password fails with CR_PLUGIN_NOT_ALLOWED, which
    // describeLoginFailure rewords.
    if (!localSocket && !verifiesServer(policy) && !policy.clearTextAllowed) {
        mysql_optionsv(mysql, MARIADB_OPT_RESTRICTED_AUTH, kPluginsWithoutClearText);
    }
}

QString refusalAfterLogin(MYSQL* mysql, const TlsPolicy& policy) {
    // Preferred and Disabled accept a plain link; VerifyIdentity is already enforced by the
    // library before login, so only these two modes need the check after it; a null cipher means
    // no TLS.
    const bool demanded = policy.mode == SslMode::Required || policy.mode == SslMode::VerifyCa;
    if (!demanded || mysql_get_ssl_cipher(mysql) != nullptr) {
        return QString();
    }
    return QStringLiteral(
               "TLS/SSL error: %1 requires TLS, but the server does not support it; "
               "the session was closed before any statement.")
        .arg(policy.modeSetting);
}

// Every other failure code keeps the library's own description.
QString describeLoginFailure(unsigned code, const QString& description) {
    if (code != CR_PLUGIN_NOT_ALLOWED) {
        return description;
    }
    // The library's own words name the wrong plugin (Connector/C 3.3.20 prints the tail of
    // another name), and every plugin left out is one that sends the password as typed.
    return QStringLiteral(
        "The server asked for the password in clear text on a link that is neither TLS with a "
        "verified certificate nor the local socket, so the password was not sent. If the link "
        "is safe, enable-cleartext-plugin in the [fieldsifter] group of an option file allows "
        "it.");
}

}  // namespace fs::db
