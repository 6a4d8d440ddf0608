/*
 * Keeps the end of a host's error output and turns it into the Italian messages given when a
 * request fails. One thread pushes text and then closes the log, while another can wait for that
 * close and take a copy. The message functions work on such a copy and take no lock.
 */
#include "agent/host_log.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/utf8_text.hpp"
#include "env/child_process.hpp"

namespace plinthwick::agent {

namespace {

constexpr std::string_view connection_lost = "Connessione agli agenti interrotta";

// Expects a trimmed line: with its indent still on, a stack frame would not start with "at ".
bool says_something(std::string_view line) {
    return !line.empty() && !line.starts_with("at ") && !line.starts_with("Node.js v") &&
           line.find("node:internal") == std::string_view::npos && line != "^" && !line.starts_with("throw ");
}

}  // namespace

void HostLog::push(std::string_view line) {
    std::lock_guard lock(mutex_);
    text_.append(line);
    if (text_.size() <= limit) return;
    // With 16390 bytes held, cut starts at 6; should bytes 6 and 7 continue a character, it moves
    // on to 8, so slightly less than the limit can remain.
    std::size_t cut = text_.size() - limit;
    while (cut < text_.size() && unicode::is_utf8_continuation(text_[cut])) ++cut;
    text_.erase(0, cut);
}

void HostLog::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    closed_changed_.notify_all();
}

void HostLog::wait_closed(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The predicate covers a close that came before the wait; limit here is the parameter, which
    // hides the class constant.
    closed_changed_.wait_for(lock, limit, [this] { return closed_; });
}

std::string HostLog::copy() const {
    std::lock_guard lock(mutex_);
    return text_;
}

std::string summarize_host_log(std::string_view log) {
    std::vector<std::string> kept;
    std::size_t start = 0;
    while (start <= log.size()) {
        auto end = log.find('\n', start);
        auto line = log.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        std::string trimmed = unicode::trim_ascii_space(line);
        if (says_something(trimmed)) kept.push_back(std::move(trimmed));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    std::string summary;
    // With 11 kept lines, first is 3 and the lines at 3 to 10 are joined.
    std::size_t first = kept.size() > 8 ? kept.size() - 8 : 0;
    for (std::size_t i = first; i < kept.size(); ++i) {
        if (!summary.empty()) summary += '\n';
        summary += kept[i];
    }
    return summary;
}

std::string connection_lost_message(std::string_view log) {
    std::string summary = summarize_host_log(log);
    if (summary.empty()) return std::string{connection_lost};
    return std::string{connection_lost} + "\n" + summary;
}

std::string explain_host_io(int error_number, std::string_view log) {
    std::string summary = summarize_host_log(log);
    // What the host itself said outranks the error number.
    if (!summary.empty()) return "Il motore degli agenti si \u00e8 chiuso.\n" + summary;
    // A socket peer that went away reports a reset rather than a broken pipe.
    if (error_number == EPIPE || error_number == ECONNRESET) return std::string{connection_lost};
    return std::string{"Impossibile parlare con gli agenti: "} + std::strerror(error_number);
}

}  // namespace plinthwick::agent
