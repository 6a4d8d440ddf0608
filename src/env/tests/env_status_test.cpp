/*
 * Checks the environment status report, from the single Git, Docker and Node.js probes up to the
 * combined result and the stored Node.js choice. Apart from one test that looks at the real
 * machine, the tools are small shell scripts written into a scratch folder, and the probes run
 * them like the real programs. The table-driven tests make a new fixture for each row, so no file
 * or setting carries over. Expected messages are compared word for word and must change together
 * with the probes' texts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "env/env_status.hpp"
#include "env/node_config.hpp"
#include "probe_scratch.hpp"

using namespace plinthwick;
using namespace plinthwick::env;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string script(const std::string& body) {
    return "#!/bin/sh\n" + body + "\n";
}

struct ProbeFixture : test_support::ProbeScratch {
    fs::path tool(const std::string& name, const std::string& body) const {
        return dir.write("bin/" + name, script(body), true);
    }
    fs::path node_at(const std::string& relative, const std::string& version) const {
        return dir.write(relative, script("echo " + version), true);
    }
};

}  // namespace

// Depends on the computer it runs on: Git and a Node.js that meets the version floor must be
// installed. The home folder is a scratch one, so the user's own settings are neither read nor
// changed.
TEST(EnvStatus, ReportsThisMachine) {
    test_support::ScratchDir dir;
    Places places{dir.path() / "home", dir.path() / "home/.plinthwick", std::nullopt, dir.path() / "repo"};
    fs::create_directories(places.home);
    // A choice has to be stored first, because without one the status is not ready even when a
    // good Node.js is detected.
    ASSERT_TRUE(choose_node(places, "system", std::nullopt));
    Json status = StatusProbe(places).current();

    EXPECT_EQ(status["os"], "linux");
    EXPECT_TRUE(status["git"]["installed"]) << status.dump(2);
    EXPECT_TRUE(status["git"]["version"].is_string());
    EXPECT_TRUE(status["node"]["system"]["available"]) << status.dump(2);
    EXPECT_EQ(status["node"]["active"]["source"], "detected");
    EXPECT_TRUE(status["ready"]);
    const Json& docker = status["docker"];
    if (docker["installed"]) {
        // This machine has the Docker client and no engine.
        EXPECT_FALSE(docker["running"]) << docker.dump();
        EXPECT_TRUE(docker["path"].is_string());
        EXPECT_TRUE(docker["error"].is_string());
    } else {
        EXPECT_TRUE(docker["path"].is_null());
    }
    for (const char* key : {"ready", "os", "git", "node", "docker", "installer"}) {
        EXPECT_TRUE(status.contains(key)) << key;
    }
}

TEST(EnvStatus, GitProbeCases) {
    struct Case {
        const char* name;
        // Also decides the expected path below: a Git that exists but fails still reports where it
        // was found.
        const char* git;  // script body, or nullptr for no git at all
        bool installed;
        Json version;
        Json error;
    };
    // The rows show that only the number is kept from "git version 2.39.5 (Apple Git-154)", that
    // exit code 3 outweighs a valid version line, that blank output counts as unusable, and that a
    // script sleeping for 5 s ends as "timeout".
    const Case cases[] = {
        {"missing", nullptr, false, nullptr, "Git non \u00e8 installato."},
        {"apple build", "echo 'git version 2.39.5 (Apple Git-154)'", true, "2.39.5", nullptr},
        {"failing", "echo 'git version 2.40.0'; exit 3", false, nullptr,
         "Git \u00e8 presente ma non \u00e8 utilizzabile. Completa l\u2019installazione."},
        {"no version line", "echo; echo '   '", false, nullptr,
         "Git \u00e8 presente ma non \u00e8 utilizzabile. Completa l\u2019installazione."},
        {"hanging", "sleep 5", false, nullptr, "timeout"},
    };
    for (const auto& c : cases) {
        ProbeFixture fixture;
        if (c.git) fixture.tool("git", c.git);
        Json git = probe_git(fixture.inputs());
        EXPECT_EQ(git["installed"], c.installed) << c.name;
        EXPECT_EQ(git["version"], c.version) << c.name;
        EXPECT_EQ(git["error"], c.error) << c.name;
        // The path tells a broken Git from a missing one; "installed" is false for both.
        EXPECT_EQ(git["path"].is_string(), c.git != nullptr) << c.name;
        EXPECT_FALSE(git["installHint"].get<std::string>().empty()) << c.name;
    }
}

TEST(EnvStatus, FindBinarySkipsRemoteFoldersAndNonExecutables) {
    ProbeFixture fixture;
    fixture.dir.write("plain/git", "not executable");
    ProbeInputs inputs = fixture.inputs();
    // Neither entry may be used: the first lies under /media and counts as remote, the second
    // holds a git without the executable bit.
    inputs.inherited_path = "/media/usb/bin:" + (fixture.dir.path() / "plain").string();
    EXPECT_FALSE(find_binary("git", inputs));
    auto good = fixture.tool("git", "echo 'git version 2.1'");
    // Appended last, so finding it proves that the search goes on past the rejected entries.
    inputs.inherited_path = *inputs.inherited_path + ":" + good.parent_path().string();
    EXPECT_EQ(find_binary("git", inputs), good);
}

TEST(EnvStatus, DockerProbeSaysWhyTheEngineIsNotUsable) {
    const char* stopped =
        "Docker \u00e8 installato ma il servizio non \u00e8 avviato. Avvialo con \u201csudo systemctl "
        "start docker\u201d, poi ricontrolla.";
    const char* no_access =
        "Docker \u00e8 avviato ma il tuo utente non pu\u00f2 usarlo. Aggiungilo al gruppo docker "
        "(\u201csudo usermod -aG docker $USER\u201d), poi esci e rientra nella sessione.";
    struct Case {
        const char* name;
        const char* docker;
        bool socket;
        bool running;
        Json version;
        Json error;
    };
    // The two failing rows differ both in the client's message and in whether the socket file
    // exists, as a stopped engine and a refused user would. The padded version in the first row
    // must come back trimmed.
    const Case cases[] = {
        {"running", "echo ' 27.3.1 '", true, true, "27.3.1", nullptr},
        {"engine stopped", "echo 'Cannot connect to the Docker daemon' >&2; exit 1", false, false, nullptr, stopped},
        {"not in the docker group",
         "echo 'permission denied while trying to connect to the Docker daemon socket' >&2; exit 1", true, false,
         nullptr, no_access},
    };
    for (const auto& c : cases) {
        ProbeFixture fixture;
        fixture.tool("docker", c.docker);
        if (c.socket) fixture.dir.write("docker.sock", "");
        Json docker = probe_docker(fixture.inputs());
        EXPECT_TRUE(docker["installed"]) << c.name;
        EXPECT_EQ(docker["running"], c.running) << c.name;
        EXPECT_EQ(docker["version"], c.version) << c.name;
        EXPECT_EQ(docker["error"], c.error) << c.name;
    }
    // A missing Docker is no error: unlike Git, it leaves the error null.
    ProbeFixture none;
    Json absent = probe_docker(none.inputs());
    EXPECT_FALSE(absent["installed"]);
    EXPECT_TRUE(absent["path"].is_null());
    EXPECT_TRUE(absent["error"].is_null());
}

TEST(EnvStatus, NodeReadinessFollowsTheRuntimeActuallyChosen) {
    struct Case {
        const char* name;
        std::optional<std::string> preference;
        std::optional<std::string> custom_version;  // a custom runtime stored in the settings
        std::optional<std::string> own_version;     // the private runtime
        std::optional<std::string> detected_version;
        bool ready;
        Json source;  // of the active runtime, null when none
    };
    // An unsuitable runtime is not replaced by a better one. A custom v18.19.0 stays active and
    // not ready beside a detected v22.1.0, and so does a private v20.18.1, one minor version below
    // the floor; v20.19.0 is exactly on it and passes. With "system" chosen, a good private
    // runtime is not used either. Without a stored choice the detected one is active, but
    // readiness waits for the user.
    const Case cases[] = {
        {"no choice yet", std::nullopt, std::nullopt, std::nullopt, "v22.1.0", false, "detected"},
        {"system with a good detected one", "system", std::nullopt, std::nullopt, "v22.1.0", true, "detected"},
        {"custom too old beside a good one", "system", "v18.19.0", std::nullopt, "v22.1.0", false, "custom"},
        {"own runtime too old", "bundled", std::nullopt, "v20.18.1", "v22.1.0", false, "bundled"},
        {"own runtime", "bundled", std::nullopt, "v20.19.0", std::nullopt, true, "bundled"},
        {"system with nothing", "system", std::nullopt, "v20.19.0", std::nullopt, false, nullptr},
    };
    for (const auto& c : cases) {
        ProbeFixture fixture;
        Places places = fixture.places();
        std::optional<std::string> custom;
        if (c.custom_version)
            custom = fixture.node_at("custom/bin/node", *c.custom_version).parent_path().parent_path().string();
        // Has to match Places::private_runtime_dir, with the program in its bin folder.
        if (c.own_version) fixture.node_at("home/.plinthwick/runtime/node/bin/node", *c.own_version);
        if (c.detected_version) fixture.node_at("bin/node", *c.detected_version);
        ASSERT_TRUE(write_node_config(places, {custom, c.preference}));

        Json node = probe_node(places, fixture.inputs());
        EXPECT_EQ(node["ready"], c.ready) << c.name << node.dump(2);
        EXPECT_EQ(node["preference"], c.preference ? Json(*c.preference) : Json(nullptr)) << c.name;
        if (c.source.is_null()) {
            EXPECT_TRUE(node["active"].is_null()) << c.name;
            EXPECT_EQ(node["error"], "Node.js non trovato sul computer. Installalo oppure scegli Node di Plinthwick.");
        } else {
            EXPECT_EQ(node["active"]["source"], c.source) << c.name;
            EXPECT_TRUE(node["active"]["version"].is_string()) << c.name;
            // Being too old is shown by "ready" alone; the error is kept for the case where no
            // runtime is active.
            EXPECT_TRUE(node["error"].is_null()) << c.name;
        }
    }
}

// The path and version are still given for a runtime that is too old, so the user can be told what
// is there. A path with nothing behind it gives null for both.
TEST(EnvStatus, OwnRuntimeBelowTheFloorIsListedButNotAvailable) {
    ProbeFixture fixture;
    auto own = fixture.node_at("home/.plinthwick/runtime/node/bin/node", "v20.18.1");
    Json binary = binary_from_path(own);
    EXPECT_EQ(binary, (Json{{"available", false}, {"path", own.string()}, {"version", "v20.18.1"}}));
    EXPECT_EQ(binary_from_path(fixture.dir.path() / "nothing"),
              (Json{{"available", false}, {"path", nullptr}, {"version", nullptr}}));
}

TEST(StatusProbe, AnswersInTimeAndSharesASlowProbe) {
    ProbeFixture fixture;
    fs::path count = fixture.dir.path() / "git-runs";
    // Leaves one line in the file per run, which lets the test count runs. The 1 s sleep is well
    // beyond the 200 ms the probe may take to answer.
    fixture.tool("git", "echo run >> '" + count.string() + "'; sleep 1; echo 'git version 2.1'");
    StatusProbe probe(fixture.places(), fixture.inputs(), 200ms);

    Json first = probe.current();
    EXPECT_FALSE(first["ready"]);
    EXPECT_EQ(first["git"]["error"], status_too_slow);
    // Only Git is slow, yet the Node.js part carries the same message: an answer that is late is
    // replaced as a whole.
    EXPECT_EQ(first["node"]["error"], status_too_slow);
    // Asked while the first run is still asleep, so it must join that run instead of starting
    // another.
    Json second = probe.current();
    EXPECT_EQ(second["git"]["error"], status_too_slow);
    // Gives the background run time to finish and a wrongly started second one time to leave its
    // line.
    std::this_thread::sleep_for(1500ms);
    std::ifstream runs(count);
    std::stringstream text;
    text << runs.rdbuf();
    EXPECT_EQ(text.str(), "run\n");
}

TEST(NodeRuntimeRecord, ShowsTheRuntimeInUseOrWhyThereIsNone) {
    ProbeFixture fixture;
    Places places = fixture.places();
    // The folder does not exist yet, so the first record describes a runtime that is configured
    // but not present.
    ASSERT_TRUE(write_node_config(places, {"~/custom", "system"}));
    Json missing = node_runtime_record(unavailable_status("no"), places);
    // The custom path comes from the settings and is shown as stored, with its "~". The preference
    // is null although "system" is stored, since it follows the status passed in, which knows of
    // none.
    EXPECT_EQ(missing, (Json{{"preference", nullptr},
                             {"customPath", "~/custom"},
                             {"bundledPath", nullptr},
                             {"bundledVersion", nullptr},
                             {"detectedPath", nullptr},
                             {"detectedVersion", nullptr},
                             {"path", nullptr},
                             {"version", nullptr},
                             {"source", "missing"},
                             {"error", "no"}}));

    // Placed below the scratch home, so finding it shows that "~/custom" is resolved against that
    // home and not the real one.
    auto custom = fixture.node_at("home/custom/bin/node", "v22.0.0");
    Json record = node_runtime_record(collect_status(places, fixture.inputs()), places);
    EXPECT_EQ(record["path"], custom.string());
    EXPECT_EQ(record["version"], "v22.0.0");
    EXPECT_EQ(record["source"], "custom");
    // The key is left out altogether when a runtime is in use, not set to null.
    EXPECT_FALSE(record.contains("error"));
}

TEST(ChooseNode, StoresOnlyTheTwoKnownChoices) {
    ProbeFixture fixture;
    Places places = fixture.places();
    ASSERT_TRUE(write_node_config(places, {"/opt/node", "system"}));
    // The choice is case-sensitive, and a rejected one must leave the stored settings alone,
    // including the path sent with it.
    auto rejected = choose_node(places, "System", std::string{"/x"});
    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error(), "Scelta Node non valida.");
    EXPECT_EQ(read_node_config(places), (NodeConfig{"/opt/node", "system"}));

    // A blank path means no new path, so the stored one stays.
    ASSERT_TRUE(choose_node(places, "system", std::string{"   "}));
    EXPECT_EQ(read_node_config(places), (NodeConfig{"/opt/node", "system"}));
    // Surrounding spaces are removed, but the path is not required to exist when it is stored.
    ASSERT_TRUE(choose_node(places, "system", std::string{" /no/such/node "}));
    EXPECT_EQ(read_node_config(places), (NodeConfig{"/no/such/node", "system"}));
    // Choosing the private runtime drops the custom path, both the stored one and the one passed
    // here; otherwise the custom runtime would still take precedence.
    ASSERT_TRUE(choose_node(places, "bundled", std::string{"/ignored"}));
    EXPECT_EQ(read_node_config(places), (NodeConfig{std::nullopt, "bundled"}));
}

// Readiness depends on Node.js alone here: Git and Docker are both absent and the status is still
// ready.
TEST(EnvStatus, GitMissingFromPathLeavesReadinessToNode) {
    ProbeFixture fixture;
    fixture.node_at("bin/node", "v22.1.0");
    ASSERT_TRUE(choose_node(fixture.places(), "system", std::nullopt));
    Json status = collect_status(fixture.places(), fixture.inputs());
    EXPECT_FALSE(status["git"]["installed"]);
    EXPECT_TRUE(status["git"]["path"].is_null());
    EXPECT_EQ(status["git"]["error"], "Git non \u00e8 installato.");
    EXPECT_EQ(status["git"]["downloadUrl"], "https://git-scm.com/download/linux");
    EXPECT_FALSE(status["docker"]["installed"]);
    EXPECT_TRUE(status["ready"]);
    EXPECT_EQ(status["node"]["active"]["source"], "detected");
}

// A probe that throws must not take the whole status down. The exception is turned into the Docker
// entry's error, while the entry keeps its usual fields.
TEST(EnvStatus, AFaultInTheDockerProbeIsItsErrorText) {
    ProbeFixture fixture;
    fixture.node_at("bin/node", "v22.1.0");
    ASSERT_TRUE(choose_node(fixture.places(), "system", std::nullopt));
    // Passed in place of the real Docker probe, since this kind of system error is hard to provoke
    // on demand.
    auto failing = [](const ProbeInputs&) -> Json { throw std::system_error(EAGAIN, std::generic_category(), "pipe"); };
    Json status = collect_status(fixture.places(), fixture.inputs(), failing);
    EXPECT_FALSE(status["docker"]["installed"]);
    EXPECT_FALSE(status["docker"]["running"]);
    // Compared with the text of an identical exception, because its wording comes from the
    // standard library and may differ between systems.
    EXPECT_EQ(status["docker"]["error"], std::system_error(EAGAIN, std::generic_category(), "pipe").what());
    EXPECT_EQ(status["docker"]["downloadUrl"], "https://docs.docker.com/engine/install/");
    // the other probes are unaffected
    EXPECT_TRUE(status["ready"]);
    EXPECT_EQ(status["node"]["active"]["source"], "detected");
}
