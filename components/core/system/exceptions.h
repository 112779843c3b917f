#pragma once
// The exception types raised by the component layer, from the system layer up
// (the classic layer names them in sys_utils.h).

#include "components/core/text/ansi_string.h"

#include <exception>
#include <utility>

class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    AnsiString Message;
};

// Raised by the text-file operations; ErrorCode is the system's error code.
class EInOutError : public Exception {
public:
    EInOutError(int errorCode, AnsiString message) : Exception(std::move(message)), ErrorCode(errorCode) {}

    int ErrorCode;
};
