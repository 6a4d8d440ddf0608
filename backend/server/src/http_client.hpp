#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace plinthwick::backend {

struct HttpReply {
    int status = 0;
    std::string body;
};

struct HttpClientError {
    std::string code;  // "bad_url", "connect", "tls", "timeout", "transfer"
    std::string message;
};

// One POST to an http:// or https:// address (certificates checked against
// the system's store and the host name), the whole exchange within
// `timeout`. Header values are sent, never reported in an error.
std::expected<HttpReply, HttpClientError> post_json(const std::string& url,
                                                    const std::vector<std::pair<std::string, std::string>>& headers,
                                                    const std::string& body, std::chrono::seconds timeout);

// One GET, with the same checks and limits.
std::expected<HttpReply, HttpClientError> get_json(const std::string& url,
                                                   const std::vector<std::pair<std::string, std::string>>& headers,
                                                   std::chrono::seconds timeout);

}  // namespace plinthwick::backend
