#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace tavo {

// Base of every error the platform layer raises. Carries the text the user
// is shown by the default error handler.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A value that cannot be converted to the kind asked for (text to number, text to date).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// An operation called in a state that does not allow it.
class EInvalidOperation : public Exception
{
public:
    using Exception::Exception;
};

// Dataset errors: unknown field, required field empty, dataset closed.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// Connection-layer errors: connect, prepare, execute; carries the server's message unchanged.
class EDBXError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace tavo
