#pragma once
// Text values and the exception types raised by the component layer.

#include <exception>
#include <string>

// 8-bit text in the system's ANSI code page; empty until assigned.
using AnsiString = std::string;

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
