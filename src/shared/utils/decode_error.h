#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace ostrim {

// Why a backend record or a date text could not be read. Readers never produce a
// partial record: they throw one of the kinds below, and callers that only care that
// the read failed catch DecodeError.
class DecodeError : public std::exception {
public:
    explicit DecodeError(QString message) : _message(std::move(message)), _utf8(_message.toUtf8()) {}
    const QString &message() const noexcept { return _message; }
    const char *what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QByteArray _utf8;
};

// A key that is required but absent or null, or a value of the wrong JSON type.
class TypeError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

// A text that does not have the expected shape (a date the parser rejects).
class FormatError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

// A value outside the accepted list of an enumeration.
class ArgumentError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

} // namespace ostrim
