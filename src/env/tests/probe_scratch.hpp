#pragma once

#include "env/env_status.hpp"
#include "scratch_dir.hpp"

namespace plinthwick::env::test_support {

// A scratch home, product folder and PATH folder ("bin"); nothing from the
// real machine is searched unless a test asks for it.
struct ProbeScratch {
    ScratchDir dir;

    Places places() const {
        return Places{dir.path() / "home", dir.path() / "home/.plinthwick", std::nullopt, dir.path() / "repo"};
    }
    ProbeInputs inputs() const {
        ProbeInputs inputs;
        inputs.home = dir.path() / "home";
        inputs.inherited_path = (dir.path() / "bin").string();
        inputs.docker_socket = dir.path() / "docker.sock";
        inputs.node_detection =
            DetectionInputs{inputs.home, dir.path() / "nvm", inputs.inherited_path, places().private_runtime_dir()};
        return inputs;
    }
};

}  // namespace plinthwick::env::test_support
