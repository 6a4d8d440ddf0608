/*
 * Builds the Italian sentences that answer a rejected or failed command call, each around the
 * command name and, for argument problems, the key. The functions only join strings; the
 * dispatcher pairs the results with an error code.
 */
#pragma once

#include <string>
#include <string_view>

namespace plinthwick::ipc {

// The dispatcher's own rejection texts, as the page sees them.
inline std::string command_not_found(std::string_view name) {
    return "Comando " + std::string(name) + " non trovato.";
}

inline std::string missing_required_key(std::string_view command, std::string_view key) {
    return "Il comando " + std::string(command) + " richiede l'argomento " + std::string(key) + ".";
}

// The reader's reason goes last, so tests can compare just the start: "Argomento cols non valido
// per il comando terminal_resize: invalid value".
inline std::string invalid_arguments(std::string_view command, std::string_view key, std::string_view reader_message) {
    return "Argomento " + std::string(key) + " non valido per il comando " + std::string(command) + ": " +
           std::string(reader_message);
}

inline std::string not_available_yet(std::string_view command) {
    return "Il comando " + std::string(command) + " non è ancora disponibile.";
}

inline std::string task_failed(std::string_view command, std::string_view what) {
    return "Il comando " + std::string(command) + " è fallito: " + std::string(what);
}

}  // namespace plinthwick::ipc
