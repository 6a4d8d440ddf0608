#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace plinthwick::ipc {

// What kind of failure a command's rejection is. The page sees the code's
// name beside the text, so callers branch on the code and never on wording.
enum class ErrorCode {
    failed,             // the command ran and failed ("failed")
    invalid_arguments,  // the arguments do not match the declaration
    unknown_command,    // no command or operation of that name
    not_available,      // declared, but not built yet or not on this platform
    access_denied,      // the calling window may not use it
    store_conflict,     // a compare-and-write found another value in place
    aborted,            // stopped before it finished
    transport,          // the program that answers it could not be reached
};

constexpr std::string_view error_code_name(ErrorCode code) {
    switch (code) {
        case ErrorCode::failed:
            return "failed";
        case ErrorCode::invalid_arguments:
            return "invalid-arguments";
        case ErrorCode::unknown_command:
            return "unknown-command";
        case ErrorCode::not_available:
            return "not-available";
        case ErrorCode::access_denied:
            return "access-denied";
        case ErrorCode::store_conflict:
            return "store-conflict";
        case ErrorCode::aborted:
            return "aborted";
        case ErrorCode::transport:
            return "transport";
    }
    return "failed";
}

// A rejection: its code and the text the user may read. A bare text is a
// plain failure, so bodies that only have a text keep returning it.
struct CommandError {
    ErrorCode code = ErrorCode::failed;
    std::string message;

    CommandError(std::string text) : message(std::move(text)) {}
    CommandError(const char* text) : message(text) {}
    CommandError(ErrorCode error_code, std::string text) : code(error_code), message(std::move(text)) {}

    friend bool operator==(const CommandError&, const CommandError&) = default;
    friend bool operator==(const CommandError& error, std::string_view text) { return error.message == text; }
    friend bool operator==(const CommandError& error, const char* text) { return error.message == text; }
    friend bool operator==(const CommandError& error, const std::string& text) { return error.message == text; }
    friend std::ostream& operator<<(std::ostream& out, const CommandError& error) {
        return out << error_code_name(error.code) << ": " << error.message;
    }
};

}  // namespace plinthwick::ipc
