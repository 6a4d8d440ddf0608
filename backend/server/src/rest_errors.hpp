#pragma once

#include "http_types.hpp"
#include "pg.hpp"

#include <optional>
#include <string>

namespace plinthwick::backend {

// An error in the REST layer's record shape {code, message, details, hint}.
struct RestError {
    int status = 400;
    std::string code;
    std::string message;
    std::optional<std::string> details;
    std::optional<std::string> hint;
};

RestError parse_error(const std::string& message, std::optional<std::string> details = std::nullopt);
RestError rest_error_from_pg(const PgError& error, bool authenticated);
HttpResponse rest_error_response(const RestError& error);

}  // namespace plinthwick::backend
