#pragma once

// The agent host of a desktop test: this machine's Node.js (scripts/setup
// installs it) and the host settings the test gives.
#include <filesystem>
#include <fstream>
#include <string>

#include "app_process.hpp"

namespace plinthwick::testing {

inline void write_test_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

inline void use_test_agent_host(const AppProcess& app, const Json& host_settings) {
    write_test_file(app.product_dir() / "pi" / "node.json",
                    Json{{"path", PLINTHWICK_TEST_NODE}, {"preference", "system"}}.dump());
    write_test_file(app.product_dir() / "pi" / "agent-host.json", host_settings.dump());
}

}  // namespace plinthwick::testing
