#include "env/http_fetch.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace plinthwick::env {

namespace {

struct Transfer {
    const BodyChunk& on_chunk;
    bool stopped_by_reader = false;
};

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

std::expected<void, std::string> http_get(const std::string& url, std::chrono::seconds time_limit,
                                          const BodyChunk& on_chunk) {
    initialise_client();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::unexpected(std::string{"Impossibile avviare il client HTTP."});
    char error_text[CURL_ERROR_SIZE] = {};
    Transfer transfer{on_chunk};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(time_limit.count()));
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        if (transfer.stopped_by_reader) return std::unexpected(std::string{"Download interrotto."});
        return std::unexpected(error_text[0] != '\0' ? std::string{error_text} : curl_easy_strerror(code));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) return std::unexpected("Download non riuscito (" + std::to_string(status) + ")");
    return {};
}

std::expected<std::string, std::string> http_get_text(const std::string& url, std::chrono::seconds time_limit,
                                                      std::size_t max_bytes) {
    std::string body;
    bool too_large = false;
    auto fetched = http_get(url, time_limit, [&](std::string_view chunk) {
        if (body.size() + chunk.size() > max_bytes) {
            too_large = true;
            return false;
        }
        body.append(chunk);
        return true;
    });
    if (too_large) return std::unexpected("Risposta troppo grande da " + url);
    if (!fetched) return std::unexpected(fetched.error());
    return body;
}

}  // namespace plinthwick::env
