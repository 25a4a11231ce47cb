#pragma once

#include <sql.h>

#include <utility>

namespace fs::odbc {

// Owns one ODBC handle of the given type and frees it when it goes away.
template <SQLSMALLINT HandleType>
class Handle {
public:
    Handle() = default;
    explicit Handle(SQLHANDLE handle) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, SQLHANDLE{})) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, SQLHANDLE{});
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    SQLHANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }

    // Forgets the handle without freeing it, for a handle its parent has already freed.
    void release() { handle_ = nullptr; }

    void reset() {
        if (handle_ != SQL_NULL_HANDLE) {
            SQLFreeHandle(HandleType, std::exchange(handle_, SQLHANDLE{}));
        }
    }

private:
    SQLHANDLE handle_ = nullptr;
};

}  // namespace fs::odbc
