#pragma once

#include <QString>
#include <exception>

namespace fs {

// A failure of an outside component, carrying the description that component gave. The standard
// error report shows the description as it stands.
class Failure : public std::exception {
public:
    explicit Failure(QString description)
        : description_(std::move(description)), what_(description_.toUtf8()) {}

    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.constData(); }
    // True when the failure ended the connection to the server itself, so that nothing more can
    // be read over it; false for a statement refused on a live connection.
    virtual bool connectionLost() const noexcept { return false; }

private:
    QString description_;
    QByteArray what_;
};

// The description of any failure: a Failure's own, otherwise what() as local text.
inline QString failureDescription(const std::exception& failure) {
    if (const auto* known = dynamic_cast<const Failure*>(&failure)) {
        return known->description();
    }
    return QString::fromLocal8Bit(failure.what());
}

}  // namespace fs
