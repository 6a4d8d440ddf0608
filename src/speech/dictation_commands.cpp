/*
 * Binds four command names to the methods of one Dictation. The lambdas hold it by reference, so
 * it must outlive the table.
 */
#include "speech/dictation_commands.hpp"

namespace plinthwick::speech {

void bind_dictation_commands(ipc::CommandTable& table, Dictation& dictation) {
    using ipc::CommandCall;
    table.bind("dictation_available", [&dictation](const CommandCall& call) -> ipc::CommandResult {
        std::optional<std::string> locale;
        // A missing or non-string lang leaves locale unset, which asks whether any dictation
        // locale has a model.
        if (auto lang = call.args.find("lang"); lang != call.args.end() && lang->is_string()) {
            locale = lang->get<std::string>();
        }
        return Json(dictation.available(locale));
    });
    table.bind("dictation_languages",
               [&dictation](const CommandCall&) -> ipc::CommandResult { return Json(dictation.locales()); });
    table.bind("start_dictation", [&dictation](const CommandCall& call) -> ipc::CommandResult {
        // Here lang must be present and a string; an empty one makes start() use Italian.
        auto started = dictation.start(call.args.at("lang").get<std::string>());
        if (!started) return std::unexpected(started.error());
        return Json(nullptr);
    });
    table.bind("stop_dictation", [&dictation](const CommandCall&) -> ipc::CommandResult {
        dictation.stop();
        return Json(nullptr);
    });
}

}  // namespace plinthwick::speech
