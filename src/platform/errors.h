#pragma once
// The one exception family of the program: every platform and run-time failure is (or is
// converted to) a platform::Exception, so handlers can catch one type and show its message.
#include <QString>
#include <exception>
#include <string>

namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// Raised by synchronize() once the program has begun to close.
class ShutdownError : public Exception {
public:
    ShutdownError() : Exception(QStringLiteral("The program is closing")) {}
};

// The message of any exception, for handlers that catch everything and show it.
QString messageOf(const std::exception& e);

}  // namespace platform
