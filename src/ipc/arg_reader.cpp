/*
 * Walks a command's declared arguments and stops at the first that is missing or fails its type's
 * check.
 */
#include "ipc/arg_reader.hpp"

#include "ipc/errors.hpp"

namespace plinthwick::ipc {

std::expected<void, std::string> read_arguments(const CommandSpec& spec, const Json& args) {
    static const Json no_arguments = Json::object();
    // Anything but an object counts as no arguments, so a command without required ones accepts
    // null.
    const Json& object = args.is_object() ? args : no_arguments;
    for (const auto& arg : spec.args) {
        auto found = object.find(arg.key);
        if (found == object.end()) {
            if (arg.optional) continue;
            return std::unexpected(missing_required_key(spec.name, arg.key));
        }
        // Null in a required argument still reaches its type's check.
        if (arg.optional && found->is_null()) continue;
        if (auto error = arg.type.check(*found)) {
            return std::unexpected(invalid_arguments(spec.name, arg.key, *error));
        }
    }
    return {};
}

}  // namespace plinthwick::ipc
