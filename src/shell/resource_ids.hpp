#pragma once

#include <cstdint>

namespace plinthwick::shell {

// The one source of the resource ids pages hold (menus, images, dialogs):
// ids of different kinds never meet, so resources.close can tell them apart.
class ResourceIds {
public:
    std::uint64_t take() { return next_++; }

private:
    std::uint64_t next_ = 1;
};

}  // namespace plinthwick::shell
