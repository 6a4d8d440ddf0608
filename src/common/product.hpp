#pragma once

#include <string_view>

namespace plinthwick::product {

// The product's identity, fixed at build time.
inline constexpr std::string_view name = "Plinthwick Office";
inline constexpr std::string_view version = "0.2.97";
inline constexpr std::string_view description = "Plinthwick Office desktop workspace";
inline constexpr std::string_view authors = "Plinthwick";
inline constexpr std::string_view package_name = "plinthwick-office";
// Reverse-domain identifier; it names the application data folder.
inline constexpr std::string_view identifier = "com.plinthwick.office";

}  // namespace plinthwick::product
