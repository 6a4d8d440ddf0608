#pragma once

#include <expected>
#include <string>
#include <vector>

namespace plinthwick::backend {

struct FormPart {
    std::string name;      // the field name ("" for the storage client's file part)
    std::string filename;  // empty when the part is not a file
    std::string content_type;
    std::string body;
};

// multipart/form-data as browsers and fetch write it; `content_type` is the
// request's header, which carries the boundary.
std::expected<std::vector<FormPart>, std::string> parse_multipart(const std::string& content_type,
                                                                  const std::string& body);

}  // namespace plinthwick::backend
