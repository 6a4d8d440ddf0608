#pragma once

#include <string>

namespace plinthwick::update {

// Where releases come from: the release server's base URL, ending in
// "/apps/". The build names it (PLINTHWICK_RELEASE_BASE_URL); the variable
// of the same name overrides it for a deployment of its own or a test on
// loopback. Any download is still checked against the release key built into
// the application, so the address alone cannot bring code in.
std::string release_base_url();

// The manifest's only allowed address: the base URL followed by "latest.json".
std::string manifest_url();

}  // namespace plinthwick::update
