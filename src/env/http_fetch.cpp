/*
 * Runs blocking HTTP and HTTPS GETs through libcurl and hands the body to a callback piece by
 * piece. http_get_text collects the pieces on top of http_get, while http_get and http_get_status
 * each prepare a Transfer and an error buffer and call perform, which sets up a fresh handle per
 * request. A failed transfer is put into words by transport_error; http_get also turns a status
 * outside 200-299 into an error, whereas http_get_status returns it as a result.
 */
#include "env/http_fetch.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace plinthwick::env {

namespace {

// Passed through libcurl as an untyped pointer; it holds the callback by reference, so both must
// outlive perform.
struct Transfer {
    const BodyChunk& on_chunk;
    bool stopped_by_reader = false;
};

// libcurl treats a return value other than the offered byte count as a failure, so 0 aborts the
// transfer. The flag lets transport_error tell this deliberate stop from a real write error.
size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    size_t bytes = size * count;
    if (!transfer.on_chunk(std::string_view(data, bytes))) {
        transfer.stopped_by_reader = true;
        return 0;
    }
    return bytes;
}

void initialise_client() {
    // curl's global set-up is not thread-safe on every build; once is enough.
    static std::once_flag done;
    std::call_once(done, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

namespace {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

struct Performed {
    CURLcode code;
    long status = 0;
};

// The caller owns error_text because libcurl writes into it during the transfer and it is read
// after the handle is gone.
Performed perform(const std::string& url, const HttpGetOptions& options, bool fail_on_error, Transfer& transfer,
                  char (&error_text)[CURL_ERROR_SIZE]) {
    initialise_client();
    CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return {CURLE_FAILED_INIT};
    HeaderList headers(nullptr, curl_slist_free_all);
    // The append returns the head of the list, so ownership is released first: resetting to a head
    // still owned would free the list in use.
    for (const auto& header : options.headers) headers.reset(curl_slist_append(headers.release(), header.c_str()));
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Both the first URL and redirect targets are limited to these schemes, so a redirect to a
    // file URL fails.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, options.follow_redirects ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    // When on, a status of 400 or above ends as a transfer error and its body does not reach the
    // callback.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, fail_on_error ? 1L : 0L);
    // Keeps libcurl from using signals for time-outs, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(options.time_limit.count()));
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    Performed performed{curl_easy_perform(handle)};
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &performed.status);
    return performed;
}

// The reader's stop is tested before error_text, since libcurl may have filled the buffer with its
// own message about the aborted write.
std::string transport_error(const Performed& performed, const Transfer& transfer, const char* error_text) {
    if (performed.code == CURLE_FAILED_INIT) return "Impossibile avviare il client HTTP.";
    if (transfer.stopped_by_reader) return "Download interrotto.";
    return error_text[0] != '\0' ? std::string{error_text} : curl_easy_strerror(performed.code);
}

}  // namespace

std::expected<long, std::string> http_get_status(const std::string& url, const HttpGetOptions& options,
                                                 const BodyChunk& on_chunk) {
    char error_text[CURL_ERROR_SIZE] = {};
    Transfer transfer{on_chunk};
    auto performed = perform(url, options, false, transfer, error_text);
    if (performed.code != CURLE_OK) return std::unexpected(transport_error(performed, transfer, error_text));
    return performed.status;
}

std::expected<void, std::string> http_get(const std::string& url, std::chrono::seconds time_limit,
                                          const BodyChunk& on_chunk) {
    char error_text[CURL_ERROR_SIZE] = {};
    Transfer transfer{on_chunk};
    auto performed = perform(url, HttpGetOptions{.time_limit = time_limit}, true, transfer, error_text);
    if (performed.code != CURLE_OK) return std::unexpected(transport_error(performed, transfer, error_text));
    // Statuses from 400 up have already failed above, so this catches the rest, such as a 304.
    if (performed.status < 200 || performed.status > 299) {
        return std::unexpected("Download non riuscito (" + std::to_string(performed.status) + ")");
    }
    return {};
}

std::expected<std::string, std::string> http_get_text(const std::string& url, std::chrono::seconds time_limit,
                                                      std::size_t max_bytes) {
    std::string body;
    bool too_large = false;
    auto fetched = http_get(url, time_limit, [&](std::string_view chunk) {
        // Checked before appending, so body never exceeds the limit: with max_bytes 10 and 8 held,
        // a 3-byte chunk stops the transfer and a 2-byte one fits.
        if (body.size() + chunk.size() > max_bytes) {
            too_large = true;
            return false;
        }
        body.append(chunk);
        return true;
    });
    // Tested before fetched, which by then holds just the general text for a stopped reader.
    if (too_large) return std::unexpected("Risposta troppo grande da " + url);
    if (!fetched) return std::unexpected(fetched.error());
    return body;
}

}  // namespace plinthwick::env
