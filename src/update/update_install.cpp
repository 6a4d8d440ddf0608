/*
 * Installs a new bundle over the running per-user copy in two stages. download_and_prepare checks
 * the request, downloads the archive into a private folder, verifies its signature, and unpacks it
 * beside the installed copy. start_swap then launches a detached shell script that waits for the
 * application to exit, exchanges the folders and puts the old copy back if the new one does not
 * stay up. UpdateInstaller::install runs both, lets one install through at a time and calls quit
 * once the script is running.
 */
#include "update/update_install.hpp"

#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "env/child_process.hpp"
#include "env/http_fetch.hpp"
#include "env/sha256.hpp"
#include "update/bundle_signature.hpp"

namespace plinthwick::update {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view bundle_suffix = ".tar.gz";
constexpr std::size_t signature_byte_limit = 4096;

std::string system_error_text(int number) {
    return std::error_code(number, std::generic_category()).message();
}

// The file name part of the address: a plain name of a bundle archive.
bool acceptable_file_name(std::string_view name) {
    // The name must be longer than the suffix, so ".tar.gz" alone is refused.
    if (name.size() <= bundle_suffix.size() || !name.ends_with(bundle_suffix)) return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || std::isspace(c) || c >= 0x80) return false;
        // Without separators the name cannot lead out of the temporary folder it is joined to; the
        // other characters would give the address a query, a fragment or an escape.
        if (std::string_view("/?#%\\").find(static_cast<char>(c)) != std::string_view::npos) return false;
    }
    return name.front() != '.';
}

// mkdtemp: the folder is 0700 from the moment it exists.
std::expected<fs::path, std::string> make_private_folder(const fs::path& parent, std::string_view prefix) {
    // mkdtemp writes the chosen name over the six X in place, so the pattern must be a writable
    // string.
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(system_error_text(errno));
    return fs::path(pattern);
}

// Removes what an install made unless it was handed over to the swap.
class Scratch {
public:
    ~Scratch() {
        if (kept_) return;
        std::error_code ignored;
        for (const auto& folder : folders_) fs::remove_all(folder, ignored);
    }
    void add(fs::path folder) { folders_.push_back(std::move(folder)); }
    void keep() { kept_ = true; }

private:
    std::vector<fs::path> folders_;
    bool kept_ = false;
};

// Records why the chunk callback stopped the transfer, since its return value can only say that it
// did.
struct Download {
    std::uint64_t size = 0;
    bool too_large = false;
    bool write_failed = false;
};

std::expected<void, std::string> download_bundle(const std::string& url, const fs::path& file,
                                                 std::uint64_t max_bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected("Impossibile scrivere " + file.string());
    Download download;
    auto status = env::http_get_status(url, {.time_limit = std::chrono::seconds{300}, .follow_redirects = false},
                                       [&](std::string_view chunk) {
                                           // Checked before writing, so the file cannot grow past
                                           // the limit: with 8 bytes stored and a limit of 10, a
                                           // chunk of 3 is refused whole.
                                           if (download.size + chunk.size() > max_bytes) {
                                               download.too_large = true;
                                               return false;
                                           }
                                           out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                                           if (!out) {
                                               download.write_failed = true;
                                               return false;
                                           }
                                           download.size += chunk.size();
                                           return true;
                                       });
    // Closing flushes what is still buffered, so a disk that fills up at the very end shows in the
    // stream state tested below.
    out.close();
    // The callback's own reasons come before the status, so a stopped transfer is reported as too
    // large or unwritable and not as a network error.
    if (download.too_large) return std::unexpected(std::string{"Dimensione installer non valida"});
    if (download.write_failed || !out) return std::unexpected("Impossibile scrivere " + file.string());
    if (!status) return std::unexpected(status.error());
    if (*status < 200 || *status > 299) return std::unexpected(std::string{"Download aggiornamento non riuscito"});
    if (download.size == 0) return std::unexpected(std::string{"Dimensione installer non valida"});
    return {};
}

std::expected<std::string, std::string> download_signature(const std::string& url) {
    std::string text;
    bool too_large = false;
    auto status = env::http_get_status(url, {.time_limit = std::chrono::seconds{20}, .follow_redirects = false},
                                       [&](std::string_view chunk) {
                                           if (text.size() + chunk.size() > signature_byte_limit) {
                                               too_large = true;
                                               return false;
                                           }
                                           text.append(chunk);
                                           return true;
                                       });
    if (too_large || !status || *status < 200 || *status > 299) {
        return std::unexpected(std::string{"Firma dell'aggiornamento non disponibile"});
    }
    return text;
}

std::expected<void, std::string> unpack(const fs::path& archive, const fs::path& into) {
    // --no-same-owner gives the files to the user who runs the update, not to the owner named in
    // the archive. --delay-directory-restore sets directory permissions last, so a read-only
    // directory in the archive can still be filled.
    auto result = env::command_output_bounded(
        "/bin/tar", {"-xzf", archive.string(), "-C", into.string(), "--no-same-owner", "--delay-directory-restore"},
        {.time = std::chrono::milliseconds{300'000}, .bytes = 1 << 20});
    if (!result) return std::unexpected("Aggiornamento non riuscito: " + result.error());
    if (result->status != 0) return std::unexpected("Aggiornamento non riuscito: " + result->err);
    return {};
}

// The unpacked copy must be a bundle of this machine's architecture, newer
// than the running version, with its program in place.
std::expected<void, std::string> check_staged_bundle(const fs::path& bundle, const InstallerSettings& settings) {
    // A valid signature does not make a release new: a signed 0.1.9 is still refused while 0.2.0
    // runs. An equal version is refused as well.
    auto marker = read_bundle_marker(bundle);
    if (!marker || marker->kind != InstallKind::bundle || marker->arch != settings.arch ||
        !is_newer_version(marker->version, settings.running_version)) {
        return std::unexpected(std::string{"Il pacchetto dell'aggiornamento non è valido"});
    }
    if (::access((bundle / bundle_executable).c_str(), X_OK) != 0) {
        return std::unexpected(std::string{"Il pacchetto dell'aggiornamento non è valido"});
    }
    return {};
}

std::expected<void, std::string> check_location(const InstallLocation& location) {
    switch (location.kind) {
        case InstallKind::bundle:
            return {};
        case InstallKind::package:
            return std::unexpected(
                std::string{"Installata dal pacchetto di sistema: la aggiorna il gestore dei pacchetti"});
        case InstallKind::source:
            break;
    }
    return std::unexpected(std::string{"L'aggiornamento richiede l'app installata"});
}

// Reads three numbers separated by dots, after optional spaces and one v or V. " v1.2.3-rc" gives
// {1, 2, 3}, as the tail is ignored; "0.2" gives nothing, because no dot follows the 2.
std::optional<std::array<unsigned, 3>> parse_version(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    std::array<unsigned, 3> parts{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
        unsigned value = 0;
        while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front()))) {
            value = value * 10 + static_cast<unsigned>(text.front() - '0');
            text.remove_prefix(1);
        }
        parts[i] = value;
    }
    return parts;
}

}  // namespace

bool is_newer_version(std::string_view candidate, std::string_view current) {
    auto a = parse_version(candidate);
    auto b = parse_version(current);
    // Arrays compare from the first part on, so 1.0.0 is above 0.9.99. If either text cannot be
    // parsed the answer is false, and no update follows.
    return a && b && *a > *b;
}

std::expected<PreparedUpdate, std::string> download_and_prepare(const UpdateRequest& request,
                                                                const InstallerSettings& settings) {
    // An empty base must be ruled out first, since every address starts with the empty string.
    if (settings.base_url.empty() || !request.url.starts_with(settings.base_url)) {
        return std::unexpected(std::string{"URL di aggiornamento non consentito"});
    }
    std::string name = request.url.substr(settings.base_url.size());
    if (!acceptable_file_name(name) || (request.filename && *request.filename != name)) {
        return std::unexpected(std::string{"Installer non supportato"});
    }
    // Before any download: a copy that cannot update itself says so at once.
    if (auto where = check_location(settings.location); !where) return std::unexpected(where.error());
    const fs::path& target = settings.location.folder;

    // Declared before the first folder is made, so each early return below removes whatever has
    // been added so far.
    Scratch scratch;
    auto temp = make_private_folder(settings.temp_root, "plinthwick-update-");
    if (!temp) return std::unexpected(temp.error());
    scratch.add(*temp);

    fs::path archive = *temp / name;
    if (auto got = download_bundle(request.url, archive, settings.max_download_bytes); !got) {
        return std::unexpected(got.error());
    }
    auto signature = download_signature(request.url + ".sig");
    if (!signature) return std::unexpected(signature.error());
    // Describes the file as it lies on disk, under the name from the address, so the signature is
    // checked against what will be unpacked. Nothing is unpacked before this check.
    auto described = describe_file(archive, name);
    if (!described) return std::unexpected(described.error());
    if (!signature_matches(*described, *signature, settings.public_key_pem)) {
        return std::unexpected(std::string{"La firma dell'aggiornamento non corrisponde allo sviluppatore dell'app"});
    }

    fs::path parent = target.parent_path();
    if (parent.empty()) return std::unexpected(std::string{"Percorso app non valido"});
    // Staging sits in the same parent as the installed copy so that the script's moves are
    // normally plain renames within one file system. It also shows before the application quits
    // whether that parent can be written to.
    auto staging = make_private_folder(parent, ".plinthwick-update-");
    if (!staging) return std::unexpected("La cartella dell'app non è scrivibile: " + staging.error());
    scratch.add(*staging);
    if (auto unpacked = unpack(archive, *staging); !unpacked) return std::unexpected(unpacked.error());
    fs::path staged = *staging / bundle_executable;
    if (auto checked = check_staged_bundle(staged, settings); !checked) return std::unexpected(checked.error());

    // The last step: from here on the folders belong to whoever holds the PreparedUpdate, and on
    // success the script disposes of them.
    scratch.keep();
    return PreparedUpdate{*temp, *staging, staged, target};
}

// Takes six arguments: the application's pid, the staged bundle, the target, the temporary folder,
// the staging folder and the settle time in seconds. The old copy moves to "previous" inside
// staging, so removing staging also removes the old copy, and a rollback must move it out first.
// Success removes both folders; the failure paths keep the temporary folder, which holds
// install.log and app.log.
std::string swap_script() {
    // setsid forks only when it leads a process group, which a background job of this
    // non-interactive shell does not. It therefore becomes the program under the same pid, and $!
    // can be used to test whether the new version is still up.
    return R"(#!/bin/sh
# Replaces the installed bundle with the staged one once the application has
# exited, and keeps the old copy until the new one has stayed up.
set -u
app_pid="$1"
staged="$2"
target="$3"
directory="$4"
staging="$5"
settle="$6"
exec >>"$directory/install.log" 2>&1 </dev/null
previous="$staging/previous"

while /bin/kill -0 "$app_pid" 2>/dev/null; do /bin/sleep 1; done

start() {
  /usr/bin/setsid "$1/plinthwick-office" </dev/null >>"$directory/app.log" 2>&1 &
  started=$!
}

if ! /bin/mv "$target" "$previous"; then
  echo "the installed copy could not be moved aside; nothing changed"
  /bin/rm -rf "$staging"
  exit 1
fi
if ! /bin/mv "$staged" "$target"; then
  echo "the new copy could not be put in place; the installed one goes back"
  /bin/mv "$previous" "$target"
  /bin/rm -rf "$staging"
  start "$target"
  exit 1
fi

start "$target"
/bin/sleep "$settle"
if /bin/kill -0 "$started" 2>/dev/null; then
  /bin/rm -rf "$staging" "$directory"
  exit 0
fi

echo "the new version did not stay up; the installed one goes back"
/bin/mv "$target" "$staging/failed" && /bin/mv "$previous" "$target"
/bin/rm -rf "$staging"
start "$target"
exit 1
)";
}

std::expected<void, std::string> start_swap(const PreparedUpdate& prepared, pid_t app_pid,
                                            std::chrono::seconds settle) {
    fs::path script = prepared.temp_folder / "install.sh";
    {
        // The inner block closes the file before the shell is started on it.
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << swap_script();
        if (!out) return std::unexpected("Impossibile scrivere " + script.string());
    }
    env::SpawnOptions options;
    // The arguments after the script's path must keep the order in which the script reads $1 to
    // $6. With --fork, setsid returns at once while the script runs on in a session of its own and
    // so survives the application. The wait below therefore reports only the launch, not the
    // outcome of the swap.
    options.argv = {"/usr/bin/setsid",
                    "--fork",
                    "/bin/sh",
                    script.string(),
                    std::to_string(app_pid),
                    prepared.staged_bundle.string(),
                    prepared.target.string(),
                    prepared.temp_folder.string(),
                    prepared.staging_folder.string(),
                    std::to_string(settle.count())};
    auto child = env::spawn(options);
    if (!child) return std::unexpected(child.error());
    auto exited = child->wait();
    if (!exited) return std::unexpected(exited.error());
    if (*exited != 0) return std::unexpected("Aggiornamento non riuscito: setsid " + std::to_string(*exited));
    return {};
}

std::expected<void, std::string> UpdateInstaller::install(const UpdateRequest& request,
                                                          const InstallerSettings& settings,
                                                          const std::function<void()>& quit) {
    // Sets the flag and reads its old value in one atomic step, so of two simultaneous calls only
    // one goes on.
    if (installing_.exchange(true)) return std::unexpected(std::string{"Aggiornamento già in corso"});
    auto prepared = download_and_prepare(request, settings);
    std::expected<void, std::string> started =
        prepared ? start_swap(*prepared, ::getpid(), settings.settle) : std::unexpected(prepared.error());
    if (!started) {
        // With prepared filled, it was the launch that failed. Scratch has already let go of the
        // folders, so they are removed here.
        if (prepared) {
            std::error_code ignored;
            fs::remove_all(prepared->staging_folder, ignored);
            fs::remove_all(prepared->temp_folder, ignored);
        }
        installing_ = false;
        return started;
    }
    // The flag stays set on success, so no second install can start while the application closes.
    // The script waits for this very process, so the swap happens only once quit has led to its
    // exit.
    quit();
    return {};
}

}  // namespace plinthwick::update
