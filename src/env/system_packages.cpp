/*
 * Installs packages and starts Docker by running system programs through pkexec. A table describes
 * the supported package managers; an installation picks one of them, finds pkexec, assembles the
 * command and runs it with logging. Both public functions locate their programs before running
 * anything, so a missing one is reported without an authorisation prompt. Failures come back as
 * Italian text meant for the user.
 */
#include "env/system_packages.hpp"

#include <array>
#include <optional>
#include <vector>

namespace plinthwick::env {

namespace fs = std::filesystem;

namespace {

struct ManagerKind {
    std::string_view program;
    std::vector<std::string> install_args;
    // Indexed by the numeric value of SystemPackage, so this order must match the enumerators: git
    // is 0, docker 1 and node 2.
    std::array<std::string_view, 3> packages;  // git, Docker Engine, Node.js
};

// The static table lives until the program ends, which keeps the ManagerKind pointers held by
// PackageManager valid. Its order is also the search order, so apt-get wins when several managers
// are present.
const std::vector<ManagerKind>& manager_kinds() {
    static const std::vector<ManagerKind> kinds = {
        {"apt-get", {"install", "-y"}, {"git", "docker.io", "nodejs"}},
        {"dnf", {"install", "-y"}, {"git", "moby-engine", "nodejs"}},
        {"pacman", {"-S", "--noconfirm", "--needed"}, {"git", "docker", "nodejs"}},
        {"zypper", {"--non-interactive", "install"}, {"git", "docker", "nodejs"}},
    };
    return kinds;
}

struct PackageManager {
    fs::path program;
    // Borrowed from the table of manager_kinds; not owned.
    const ManagerKind* kind;
};

std::string_view label_of(SystemPackage package) {
    switch (package) {
        case SystemPackage::git:
            return "Git";
        case SystemPackage::docker:
            return "Docker";
        case SystemPackage::node:
            return "Node.js";
    }
    return "";
}

const ManagerKind* kind_named(const std::string& file_name) {
    for (const auto& kind : manager_kinds()) {
        if (kind.program == file_name) return &kind;
    }
    return nullptr;
}

std::expected<PackageManager, std::string> find_package_manager(const SystemChange& change, SystemPackage package) {
    if (const auto& configured = change.settings.package_manager) {
        // A configured program is recognised by its file name alone: "/opt/tools/dnf" gets the
        // arguments and package names of dnf. An unknown name is an error and does not fall back
        // to the search.
        const ManagerKind* kind = kind_named(configured->filename().string());
        if (!kind) return std::unexpected("Gestore di pacchetti non supportato: " + configured->string() + ".");
        return PackageManager{*configured, kind};
    }
    for (const auto& kind : manager_kinds()) {
        if (auto found = find_binary(kind.program, change.inputs)) return PackageManager{*found, &kind};
    }
    // Node.js has its own message, without the list of supported managers.
    if (package == SystemPackage::node) {
        return std::unexpected(
            std::string{"Non \u00e8 stato trovato un installatore automatico. Usa la pagina di download di Node.js."});
    }
    return std::unexpected(
        "Non \u00e8 stato trovato un gestore di pacchetti supportato (apt-get, dnf, pacman o zypper). Installa " +
        std::string{label_of(package)} + " dalla pagina di download.");
}

std::expected<fs::path, std::string> find_pkexec(const SystemChange& change, std::string_view label) {
    if (change.settings.pkexec) return *change.settings.pkexec;
    if (auto found = find_binary("pkexec", change.inputs)) return *found;
    return std::unexpected("Non \u00e8 disponibile pkexec per chiedere l\u2019autorizzazione. Installa " +
                           std::string{label} + " dal terminale con il gestore di pacchetti.");
}

// pkexec answers 126 when the prompt was dismissed and 127 when the
// authorisation was refused or could not be obtained.
bool authorisation_refused(const RunFailure& failure) {
    // exit_code is optional, and an empty one equals neither number, so a run that ended without
    // an exit code is not taken for a refusal.
    return failure.exit_code == 126 || failure.exit_code == 127;
}

}  // namespace

std::expected<void, std::string> install_system_package(const SystemChange& change, std::string_view tool,
                                                        SystemPackage package) {
    auto manager = find_package_manager(change, package);
    if (!manager) return std::unexpected(manager.error());
    std::string_view label = label_of(package);
    auto pkexec = find_pkexec(change, label);
    if (!pkexec) return std::unexpected(pkexec.error());

    // For Docker with apt-get the arguments become the program's path, "install", "-y" and
    // "docker.io". They stay separate strings, so no quoting is needed.
    std::vector<std::string> args{manager->program.string()};
    args.insert(args.end(), manager->kind->install_args.begin(), manager->kind->install_args.end());
    args.emplace_back(manager->kind->packages[static_cast<std::size_t>(package)]);
    auto ran = run_logged(change.log, tool, *pkexec, args);
    if (ran) return {};
    // Tested before the general text so that a declined prompt reads as the user's decision, not
    // as a package manager error.
    if (authorisation_refused(ran.error())) {
        return std::unexpected("Autorizzazione non concessa: " + std::string{label} + " non \u00e8 stato installato.");
    }
    return std::unexpected(ran.error().text);
}

std::expected<void, std::string> start_docker_service(const SystemChange& change) {
    change.log.line("docker", "Avvio di Docker\u2026");
    auto systemctl = find_binary("systemctl", change.inputs);
    if (!systemctl)
        return std::unexpected(std::string{"Avvio di Docker non riuscito: systemctl non \u00e8 disponibile."});
    auto pkexec = find_pkexec(change, "Docker");
    if (!pkexec) return std::unexpected(pkexec.error());
    auto ran = run_logged(change.log, "docker", *pkexec, {systemctl->string(), "start", "docker"});
    if (ran) return {};
    // Without an exit code the runner's own text is the only explanation there is, so it is passed
    // on. With one, the cause is either a refusal or a failed systemctl, told apart below.
    if (!ran.error().exit_code) return std::unexpected("Avvio di Docker non riuscito: " + ran.error().text);
    if (authorisation_refused(ran.error())) {
        return std::unexpected(std::string{"Autorizzazione non concessa: Docker non \u00e8 stato avviato."});
    }
    return std::unexpected(std::string{"Avvio di Docker non riuscito."});
}

}  // namespace plinthwick::env
