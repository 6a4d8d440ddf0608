/*
 * Looks for Git, Docker and Node, asks each for its version and builds one JSON record of whether
 * the environment is ready. The probes take what they depend on as a ProbeInputs value, which
 * probe_inputs() fills from the home folder and the process environment. collect_status() probes
 * Docker on a second thread beside Git and Node, and only the Node part decides the overall
 * "ready". StatusProbe runs it on a detached thread behind a shared future, so several callers can
 * wait for one run, and answers with unavailable_status() when its time limit passes.
 */
#include "env/env_status.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <thread>

#include "common/utf8_text.hpp"
#include "env/child_process.hpp"
#include "env/node_config.hpp"

namespace plinthwick::env {

namespace fs = std::filesystem;

namespace {

constexpr const char* git_download_page = "https://git-scm.com/download/linux";
constexpr const char* git_general_page = "https://git-scm.com/downloads";
constexpr const char* docker_install_page = "https://docs.docker.com/engine/install/";
constexpr const char* git_install_hint =
    "Installa git con il gestore di pacchetti (per esempio \u201csudo apt install git\u201d), poi "
    "ricontrolla.";
constexpr const char* git_missing = "Git non \u00e8 installato.";
constexpr const char* git_unusable = "Git \u00e8 presente ma non \u00e8 utilizzabile. Completa l\u2019installazione.";
constexpr const char* docker_stopped =
    "Docker \u00e8 installato ma il servizio non \u00e8 avviato. Avvialo con \u201csudo systemctl "
    "start docker\u201d, poi ricontrolla.";
constexpr const char* docker_no_access =
    "Docker \u00e8 avviato ma il tuo utente non pu\u00f2 usarlo. Aggiungilo al gruppo docker "
    "(\u201csudo usermod -aG docker $USER\u201d), poi esci e rientra nella sessione.";
constexpr const char* docker_not_answering = "Il servizio Docker non risponde.";

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

Json text_or_null(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// File names may hold bytes that are not UTF-8, so the text in the record can differ from the real
// path and is not for opening files.
Json path_or_null(const std::optional<fs::path>& path) {
    return path ? Json(unicode::replace_invalid_utf8(path->string())) : Json(nullptr);
}

// Key for spotting repeated folders. "/usr/bin/" splits into "/", "usr", "bin" and an empty part;
// skipping that one gives "/usr/bin". It works on the text alone: links and ".." are not resolved.
std::string comparable(const fs::path& folder) {
    fs::path joined;
    for (const auto& part : folder) {
        if (!part.empty()) joined /= part;
    }
    return joined.string();
}

std::vector<fs::path> split_search_path(const std::optional<std::string>& value) {
    std::vector<fs::path> folders;
    if (!value) return folders;
    std::string_view rest = *value;
    while (true) {
        auto colon = rest.find(':');
        // Empty pieces are dropped, so "/a::/b" gives /a and /b. The last piece has no colon after
        // it, and substr with npos takes all that is left.
        if (auto piece = rest.substr(0, colon); !piece.empty()) folders.emplace_back(std::string{piece});
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return folders;
}

bool contains_ignoring_case(std::string_view text, std::string_view wanted) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold, hence
    // the unsigned char.
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    auto found = std::search(text.begin(), text.end(), wanted.begin(), wanted.end(),
                             [&](char a, char b) { return lower(a) == lower(b); });
    return found != text.end();
}

Json git_record(bool installed, const std::optional<fs::path>& path, const std::optional<std::string>& version,
                const std::optional<std::string>& error) {
    return Json{{"installed", installed},       {"path", path_or_null(path)},      {"version", text_or_null(version)},
                {"error", text_or_null(error)}, {"installHint", git_install_hint}, {"downloadUrl", git_download_page}};
}

// "git version 2.39.5 (Apple Git-154)" gives "2.39.5".
std::optional<std::string> git_version_word(std::string_view output) {
    // Blank lines are skipped and the first line with text decides; lines after it are not read.
    while (!output.empty()) {
        auto end = output.find('\n');
        std::string line = unicode::trim_ascii_space(output.substr(0, end));
        output = end == std::string_view::npos ? std::string_view{} : output.substr(end + 1);
        if (line.empty()) continue;
        std::string_view rest = line;
        if (rest.starts_with("git version ")) rest.remove_prefix(12);
        std::string word{rest.substr(0, rest.find_first_of(" \t"))};
        if (word.empty()) return std::nullopt;
        return word;
    }
    return std::nullopt;
}

// Both flags are derived: a path means installed, a server version means running. A client whose
// engine does not answer is thus installed but not running.
Json docker_record(const std::optional<fs::path>& path, const std::optional<std::string>& version,
                   const std::optional<std::string>& error) {
    return Json{{"installed", path.has_value()}, {"running", version.has_value()},
                {"path", path_or_null(path)},    {"version", text_or_null(version)},
                {"error", text_or_null(error)},  {"downloadUrl", docker_install_page}};
}

// Why the engine gave no version: stopped, or running behind a socket this
// user may not open (not in the docker group until the next login).
std::string docker_failure(const ProbeInputs& inputs, std::string_view output) {
    if (contains_ignoring_case(output, "permission denied")) return docker_no_access;
    // With DOCKER_HOST set the engine may be elsewhere, so the local socket file tells nothing
    // about it.
    if (inputs.docker_host_set) return docker_not_answering;
    std::error_code error;
    if (!fs::exists(inputs.docker_socket, error)) return docker_stopped;
    if (::access(inputs.docker_socket.c_str(), R_OK | W_OK) != 0) return docker_no_access;
    return docker_not_answering;
}

std::optional<fs::path> existing_file(const std::optional<fs::path>& path) {
    if (path && is_file(*path)) return path;
    return std::nullopt;
}

Json empty_binary() {
    return Json{{"available", false}, {"path", nullptr}, {"version", nullptr}};
}

std::optional<std::string> installer_name() {
    if (is_file("/usr/bin/apt-get")) return std::string{"apt"};
    return std::nullopt;
}

}  // namespace

ProbeInputs probe_inputs(const Places& places) {
    ProbeInputs inputs;
    inputs.home = places.home;
    if (const char* path = std::getenv("PATH")) inputs.inherited_path = path;
    inputs.fixed_folders = {"/usr/local/bin",  "/usr/bin",  "/bin",
                            "/usr/local/sbin", "/usr/sbin", "/home/linuxbrew/.linuxbrew/bin"};
    inputs.docker_socket = "/var/run/docker.sock";
    const char* docker_host = std::getenv("DOCKER_HOST");
    // An empty DOCKER_HOST counts as unset.
    inputs.docker_host_set = docker_host != nullptr && *docker_host != '\0';
    inputs.node_detection = detection_inputs(places.home, places.private_runtime_dir());
    return inputs;
}

std::optional<fs::path> find_binary(std::string_view name, const ProbeInputs& inputs) {
    // The order is the priority: fixed folders, then the user's own, then PATH. A git in /usr/bin
    // wins over one in a folder that only PATH names.
    std::vector<fs::path> folders = inputs.fixed_folders;
    for (const char* own : {".local/bin", ".volta/bin", ".asdf/shims", ".cargo/bin"}) {
        folders.push_back(inputs.home / own);
    }
    for (auto& folder : split_search_path(inputs.inherited_path)) folders.push_back(std::move(folder));

    std::vector<std::string> seen;
    for (const auto& folder : folders) {
        std::string key = comparable(folder);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        // Tested before any file in the folder is looked at.
        if (path_looks_remote(folder)) continue;
        fs::path candidate = folder / std::string{name};
        // A folder can carry the execute bit too, so both tests are needed.
        if (is_file(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

Json probe_git(const ProbeInputs& inputs) {
    auto git = find_binary("git", inputs);
    if (!git) return git_record(false, std::nullopt, std::nullopt, std::string{git_missing});
    auto run = command_output_timeout(git->string(), {"--version"});
    // The path stays in the record although "installed" is false: the file was found but, for
    // example, failed to start or ran past the time limit.
    if (!run) return git_record(false, git, std::nullopt, run.error());
    auto version = run->status == 0 ? git_version_word(unicode::replace_invalid_utf8(run->out)) : std::nullopt;
    if (!version) return git_record(false, git, std::nullopt, std::string{git_unusable});
    return git_record(true, git, version, std::nullopt);
}

Json probe_docker(const ProbeInputs& inputs) {
    auto docker = find_binary("docker", inputs);
    if (!docker) docker = existing_file(inputs.home / ".docker" / "bin" / "docker");
    if (!docker) return docker_record(std::nullopt, std::nullopt, std::nullopt);
    // The server's version comes from the engine, so an answer shows that it runs; the client
    // alone cannot supply it.
    auto run = command_output_timeout(docker->string(), {"version", "--format", "{{.Server.Version}}"});
    if (run && run->status == 0) {
        std::string version = unicode::trim_ascii_space(unicode::replace_invalid_utf8(run->out));
        if (!version.empty()) return docker_record(docker, version, std::nullopt);
    }
    // Both streams are searched for the cause. The raw text does not go into the record:
    // docker_failure() maps it to one of its fixed messages.
    std::string output =
        run ? unicode::replace_invalid_utf8(run->out) + "\n" + unicode::replace_invalid_utf8(run->err) : run.error();
    return docker_record(docker, std::nullopt, docker_failure(inputs, output));
}

// A file whose version cannot be read keeps its path but is not available; a missing one gives the
// empty record.
Json binary_from_path(const std::optional<fs::path>& path) {
    if (!path || !is_file(*path)) return empty_binary();
    auto version = read_node_version_string(*path);
    bool available = version && meets_version_floor(parse_semver(*version));
    return Json{{"available", available}, {"path", path_or_null(path)}, {"version", text_or_null(version)}};
}

Json probe_node(const Places& places, const ProbeInputs& inputs) {
    NodeConfig config = read_node_config(places);
    std::optional<fs::path> custom;
    if (config.path) custom = existing_file(normalize_node_path(places, *config.path));
    auto own = existing_file(find_plinthwick_node(places));
    auto detected = existing_file(find_detected_node(inputs.node_detection));

    Json bundled = binary_from_path(own);
    Json system = binary_from_path(detected);
    Json custom_binary = binary_from_path(custom);

    // Starts as not ready with no active runtime, which is what the early return below hands back
    // along with the error.
    Json node{{"preference", text_or_null(config.preference)},
              {"ready", false},
              {"bundled", bundled},
              {"system", system},
              {"active", nullptr},
              {"error", nullptr}};
    auto choice = resolve_node_choice(config.preference, custom, own, detected);
    if (!choice) {
        node["error"] = choice.error();
        return node;
    }
    // The same UTF-8 replacement as in path_or_null(), so that equal paths compare equal as text.
    std::string active_path = unicode::replace_invalid_utf8(choice->path.string());
    Json version = nullptr;
    bool active_usable = false;
    // Reuses the version already read for one of the three candidates. The custom one takes part
    // here although the record has no key for it.
    for (const Json* described : {&bundled, &system, &custom_binary}) {
        if ((*described)["path"] != active_path) continue;
        version = (*described)["version"];
        active_usable = (*described)["available"].get<bool>();
        break;
    }
    // No candidate matched, or the match had no readable version: ask the chosen runtime itself.
    if (version.is_null()) {
        auto read = read_node_version_string(choice->path);
        version = text_or_null(read);
        active_usable = read && meets_version_floor(parse_semver(*read));
    }
    node["active"] = Json{{"path", active_path}, {"version", version}, {"source", choice->source}};
    // Ready needs an explicit choice, and the runtime that choice actually
    // resolves to must be new enough: a custom Node 18 must not count as
    // ready just because a good Node is also installed.
    std::string preference = config.preference.value_or("");
    node["ready"] = (preference == "system" || preference == "bundled") && active_usable;
    return node;
}

Json collect_status(const Places& places, const ProbeInputs& inputs, Json (*docker_probe)(const ProbeInputs&)) {
    // Holds a copy of the inputs and turns a fault into a record, so a failing Docker probe does
    // not cost the Git and Node results.
    auto guarded_docker = [docker_probe, inputs] {
        try {
            return docker_probe(inputs);
        } catch (const std::exception& fault) {
            return docker_record(std::nullopt, std::nullopt, std::string(fault.what()));
        }
    };
    std::future<Json> docker;
    try {
        docker = std::async(std::launch::async, guarded_docker);
    } catch (const std::system_error&) {
        // No thread for it: probe Docker after the rest instead.
    }
    Json git = probe_git(inputs);
    Json node = probe_node(places, inputs);
    // No valid future means the thread did not start, so the probe runs here. If a probe above
    // throws, the future's destructor still waits for the Docker thread.
    Json docker_result = docker.valid() ? docker.get() : guarded_docker();
    bool ready = node["ready"].get<bool>();
    return Json{{"ready", ready},
                {"os", "linux"},
                {"git", std::move(git)},
                {"node", std::move(node)},
                {"docker", std::move(docker_result)},
                {"installer", text_or_null(installer_name())}};
}

// Has the same keys as the result of collect_status(), so readers need no separate path. Git
// counts as not installed, and both Git and Node carry the reason.
Json unavailable_status(const std::string& reason) {
    Json git{{"installed", false}, {"path", nullptr},   {"version", nullptr},
             {"error", reason},    {"installHint", ""}, {"downloadUrl", git_general_page}};
    Json node{{"preference", nullptr},    {"ready", false},    {"bundled", empty_binary()},
              {"system", empty_binary()}, {"active", nullptr}, {"error", reason}};
    return Json{{"ready", false},
                {"os", "linux"},
                {"git", std::move(git)},
                {"node", std::move(node)},
                {"docker", docker_record(std::nullopt, std::nullopt, std::nullopt)},
                {"installer", nullptr}};
}

StatusProbe::StatusProbe(Places places, std::chrono::milliseconds limit) : places_(std::move(places)), limit_(limit) {}

StatusProbe::StatusProbe(Places places, ProbeInputs inputs, std::chrono::milliseconds limit)
    : places_(std::move(places)), inputs_(std::move(inputs)), limit_(limit) {}

std::shared_future<Json> StatusProbe::start() {
    // Shared, because the thread and the catch below both need it: when no thread can start, this
    // function sets the result itself.
    auto promise = std::make_shared<std::promise<Json>>();
    std::shared_future<Json> result = promise->get_future().share();
    // Without fixed inputs the environment is read anew for each probe.
    ProbeInputs inputs = inputs_ ? *inputs_ : probe_inputs(places_);
    try {
        // Not joined: a caller that gave up waiting lets it finish alone; its
        // programs are bounded by their own 2 s limits.
        std::thread([promise, places = places_, inputs = std::move(inputs)] {
            // A fault of a probe thrown out of this thread would end the process.
            try {
                promise->set_value(collect_status(places, inputs));
            } catch (const std::exception& fault) {
                promise->set_value(unavailable_status(fault.what()));
            }
        }).detach();
    } catch (const std::system_error& failure) {
        promise->set_value(unavailable_status(failure.what()));
    }
    return result;
}

Json StatusProbe::wait(std::shared_future<Json> probe) {
    // The probe is not cancelled: it goes on, and another caller may still get its result.
    if (probe.wait_for(limit_) != std::future_status::ready) return unavailable_status(status_too_slow);
    return probe.get();
}

Json StatusProbe::current() {
    std::shared_future<Json> probe;
    {
        std::lock_guard lock(mutex_);
        // A finished probe counts as not running, so its result is not reused: current() only
        // joins a run in progress.
        bool running = in_flight_ && in_flight_->wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        if (!running) in_flight_ = start();
        probe = *in_flight_;
    }
    // Waits outside the lock, so other callers can join meanwhile.
    return wait(std::move(probe));
}

Json StatusProbe::fresh() {
    std::shared_future<Json> probe;
    {
        std::lock_guard lock(mutex_);
        // Replaces a run still in progress: its waiters hold their own copy of the future, and
        // later current() calls join the new one.
        in_flight_ = start();
        probe = *in_flight_;
    }
    return wait(std::move(probe));
}

// The status must hold a full "node" object, since at() throws on a missing key; collect_status()
// and unavailable_status() both provide it. The custom path is read from the config again, as the
// status does not carry it under a key of its own.
Json node_runtime_record(const Json& status, const Places& places) {
    const Json& node = status.at("node");
    NodeConfig config = read_node_config(places);
    Json record{{"preference", node.at("preference")},          {"customPath", text_or_null(config.path)},
                {"bundledPath", node.at("bundled").at("path")}, {"bundledVersion", node.at("bundled").at("version")},
                {"detectedPath", node.at("system").at("path")}, {"detectedVersion", node.at("system").at("version")}};
    const Json& active = node.at("active");
    if (active.is_object()) {
        record["path"] = active.at("path");
        record["version"] = active.at("version");
        record["source"] = active.at("source");
    } else {
        record["path"] = nullptr;
        record["version"] = nullptr;
        record["source"] = "missing";
        record["error"] = node.at("error");
    }
    return record;
}

// Chosen when the program is built, so it names the target of the build, not the machine it runs
// on.
std::string build_cpu_arch() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#else
    return "unknown";
#endif
}

}  // namespace plinthwick::env
