#pragma once

#include <QString>

namespace fs {

// A safer place than the settings file for the values that must not lie in clear text (the
// desktop's keyring). The settings store asks it first and keeps such a value in the file only
// when it has no keyring.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    struct Lookup {
        enum class Outcome {
            Found,      // `secret` holds the value
            NotFound,   // the keyring answered that it has none under the name
            NoKeyring,  // no keyring answered: the settings file keeps such values, as without one
        };
        Outcome outcome = Outcome::NoKeyring;
        QString secret;
    };

    virtual Lookup read(const QString& name) = 0;
    // True when the keyring holds `secret` under `name` now; false when no keyring took it.
    virtual bool write(const QString& name, const QString& secret) = 0;
};

}  // namespace fs
