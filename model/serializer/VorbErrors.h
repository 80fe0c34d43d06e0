#pragma once
// Typed failures of the serializer. Each carries the exact text the wire
// format defines, so peers' logs and ours read the same.
#include <stdexcept>
#include <string>

namespace Oradun::Vorb {

// Base of every serializer failure; catch this at a dispatch point.
class VorbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Malformed bytes: over-long integers, out-of-range values, bad counts.
class FormatError : public VorbError {
public:
    using VorbError::VorbError;
};

// A single-byte read found no more data.
class EndOfStreamError : public VorbError {
public:
    EndOfStreamError() : VorbError("Unable to read beyond the end of the stream.") {}
};

// A bad argument, with the argument's name where one is known.
class ArgumentError : public VorbError {
public:
    explicit ArgumentError(const std::string& message, std::string param = {})
        : VorbError(message), m_param(std::move(param)) {}
    const std::string& ParamName() const noexcept { return m_param; }

private:
    std::string m_param;
};

class ArgumentNullError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
};

class ArgumentOutOfRangeError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
};

// A decoded value is not of the type the caller asked for.
class InvalidCastError : public VorbError {
public:
    using VorbError::VorbError;
};

// The operation is not possible on this source (for example seeking).
class NotSupportedError : public VorbError {
public:
    using VorbError::VorbError;
};

// A type that cannot be created without arguments was found present in a payload.
class MissingConstructorError : public VorbError {
public:
    using VorbError::VorbError;
};

}  // namespace Oradun::Vorb
