#pragma once

#include <string>

namespace plinthwick::calls {

// A random version-4 UUID in lower-case 8-4-4-4-12 form, from the kernel's
// cryptographic generator.
std::string random_uuid();

}  // namespace plinthwick::calls
