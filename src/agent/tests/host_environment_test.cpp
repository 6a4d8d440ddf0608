/*
 * Checks that the environment for a remote host is built from a few permitted inherited variables,
 * with the run marker and PATH set afresh.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "agent/host_environment.hpp"

using namespace plinthwick::agent;

TEST(RemoteHostEnvironment, KeepsOnlyTheAllowList) {
    std::vector<std::string> inherited = {"HOME=/home/u",         "LC_ALL=C.UTF-8",        "FENNICK_TOKEN_DIR=/t",
                                          "FENNICK_REMOTE_RUN=0", "npm_config_prefix=/x",  "PATH=/evil",
                                          "SSH_AUTH_SOCK=/s",     "DOCKER_HOST=unix:///d", "home=lower"};
    auto result = remote_host_environment(inherited, "/opt/node/bin/node");
    // Sorted so the comparison ignores order. Names match by case, so `home` is dropped while
    // `HOME` stays.
    std::sort(result.begin(), result.end());
    EXPECT_EQ(result, (std::vector<std::string>{
                          "DOCKER_HOST=unix:///d", "FENNICK_REMOTE_RUN=1", "FENNICK_TOKEN_DIR=/t", "HOME=/home/u",
                          "LC_ALL=C.UTF-8",
                          "PATH=/opt/node/bin:/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin:/usr/local/bin"}));
}
