/*
 * Builds the application menu bar from a set of labels and the product's details, and hands it to
 * the shell. Start-up and the label command share one path, so both replace the whole bar and
 * differ only in where the labels come from.
 */
#include "app/app_menu.hpp"

#include "common/product.hpp"
#include "desktop/native_menu.hpp"
#include "ipc/errors.hpp"

namespace plinthwick::app {

namespace {

desktop::AboutDetails about_details() {
    return {std::string(product::name), std::string(product::version), "", std::string(product::authors)};
}

std::expected<void, std::string> apply_native_menu(shell::Shell& shell, const desktop::NativeMenuLabels& labels) {
    return shell.set_main_menu(desktop::native_menu_items(labels, about_details()));
}

}  // namespace

std::expected<void, std::string> install_native_menu(shell::Shell& shell) {
    return apply_native_menu(shell, desktop::NativeMenuLabels{});
}

void bind_menu_commands(ipc::CommandTable& table, shell::Shell& shell) {
    table.bind("set_native_menu_labels",
               [&shell](const ipc::CommandCall& call) { return set_native_menu_labels(shell, call.args); });
}

ipc::CommandResult set_native_menu_labels(shell::Shell& shell, const Json& args) {
    auto labels = desktop::read_native_menu_labels(args.at("labels"));
    // Labels are checked in full before the bar is touched. Bad ones are reported as an argument
    // error naming the command, while a failure of the shell below passes on its own text.
    if (!labels) return std::unexpected(ipc::invalid_arguments("set_native_menu_labels", "labels", labels.error()));
    if (auto applied = apply_native_menu(shell, *labels); !applied) return std::unexpected(applied.error());
    return ipc::CommandValue(Json(nullptr));
}

}  // namespace plinthwick::app
