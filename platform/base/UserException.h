#pragma once

#include <exception>
#include <string>

// The error raised where a reader meets short, malformed or inconsistent input, or an operation
// must be abandoned as a whole. It is caught only where a caller can give up on that input or
// operation cleanly (an unreadable item, an aborted edit).
class CUserException : public std::exception {
public:
    explicit CUserException(std::string reason = "user exception") : m_reason(std::move(reason)) {}
    const char* what() const noexcept override { return m_reason.c_str(); }

private:
    std::string m_reason;
};
