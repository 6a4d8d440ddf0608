#pragma once

#include "error_catalogue.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace plinthwick::backend {

// What the Accept header asks the answer to be. The first acceptable media
// range (by q, then by order) wins; none acceptable is a 406.
enum class MediaKind { json, object, csv, geojson, plan };

struct MediaChoice {
    MediaKind kind = MediaKind::json;
    bool strip_nulls = false;  // ;nulls=stripped on the JSON kinds
    // plan only
    bool plan_json = false;                     // +json rather than +text
    std::string plan_for = "application/json";  // the media type the plan is of
    std::vector<std::string> plan_options;      // analyze, verbose, settings, buffers, wal
};

std::expected<MediaChoice, RestError> choose_media(std::string_view accept);

// The Content-Type of an answer in `choice` (for a plan, of the plan itself).
std::string media_content_type(const MediaChoice& choice);

}  // namespace plinthwick::backend
