#pragma once

#include <exception>
#include <string>

// The error raised where a reader meets short, malformed or inconsistent input, or an operation
// must be abandoned as a whole. Callers catch it only where the design says they do.
class CUserException : public std::exception {
public:
    explicit CUserException(std::string reason = "user exception") : m_reason(std::move(reason)) {}
    const char* what() const noexcept override { return m_reason.c_str(); }

private:
    std::string m_reason;
};
