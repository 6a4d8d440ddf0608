#pragma once

#include "config.hpp"
#include "http_types.hpp"
#include "pg.hpp"

#include <string>

namespace plinthwick::backend {

// /storage/v1: buckets and objects as storage-js calls them. Metadata rows
// live in storage.objects (so row-level security decides who reaches what);
// bytes live under the storage folder, one file per object version, named
// by a random version id and never by the object's name.
class StorageHandler {
public:
    StorageHandler(const Config& config, PgPool& pool) : config_(config), pool_(pool) {}

    HttpResponse handle(const HttpRequest& request, const std::string& subpath) const;

private:
    const Config& config_;
    PgPool& pool_;
};

// Whether an object name is one this server stores: no empty, "." or ".."
// segment, no leading slash, backslash or control character.
bool valid_object_name(const std::string& name);

}  // namespace plinthwick::backend
