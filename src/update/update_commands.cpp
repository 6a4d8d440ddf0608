/*
 * Connects the update code to the application's command table. The install command gathers the
 * settings of the running copy anew on each call and passes them to the UpdateInstaller with the
 * quit callback. Errors from below go back to the caller as their own text, and a successful
 * install returns null.
 */
#include "update/update_commands.hpp"

#include "common/product.hpp"
#include "env/env_status.hpp"
#include "update/bundle_signature.hpp"
#include "update/manifest_fetch.hpp"
#include "update/release_source.hpp"

namespace plinthwick::update {

InstallerSettings running_installer_settings() {
    InstallerSettings settings;
    settings.base_url = release_base_url();
    settings.public_key_pem = std::string(release_public_key_pem());
    settings.location = locate_running_install();
    settings.running_version = std::string(product::version);
    settings.arch = env::build_cpu_arch();
    return settings;
}

// The table keeps a reference to the installer, so the installer must outlive it; quit is moved
// into the handler.
void bind_update_commands(ipc::CommandTable& table, UpdateInstaller& installer, std::function<void()> quit) {
    using ipc::CommandCall;
    table.bind("fetch_desktop_release_manifest", [](const CommandCall& call) -> ipc::CommandResult {
        auto text = fetch_release_manifest(call.args.at("url").get<std::string>());
        if (!text) return std::unexpected(text.error());
        return Json(std::move(*text));
    });
    table.bind("install_desktop_update",
               [&installer, quit = std::move(quit)](const CommandCall& call) -> ipc::CommandResult {
                   UpdateRequest request{call.args.at("url").get<std::string>(), std::nullopt};
                   // A filename that is absent or not a string counts as not given, and the name
                   // check is then skipped.
                   if (auto name = call.args.find("filename"); name != call.args.end() && name->is_string()) {
                       request.filename = name->get<std::string>();
                   }
                   auto installed = installer.install(request, running_installer_settings(), quit);
                   if (!installed) return std::unexpected(installed.error());
                   return Json(nullptr);
               });
    table.bind("desktop_update_info", [](const CommandCall&) -> ipc::CommandResult {
        std::string base = release_base_url();
        // Drops the final slash: ".../apps/" is reported as ".../apps". This relies on the base
        // URL being non-empty and ending in a slash.
        base.pop_back();
        return Json{{"installKind", install_kind_name(locate_running_install().kind)},
                    {"releaseBaseUrl", base},
                    {"version", product::version},
                    {"arch", env::build_cpu_arch()}};
    });
}

}  // namespace plinthwick::update
