/*
 * Checks read_arguments() against the real command declarations rather than made-up specs. Each
 * case names a command, gives its arguments as JSON text and states either acceptance or how the
 * Italian rejection starts. The fixture supplies one shared table, the single test body looks the
 * command up and compares, and the list at the end supplies the cases. No command body runs and
 * the dispatcher is not involved, so changing a declaration or a text in errors.hpp can fail cases
 * here.
 */
#include <gtest/gtest.h>

#include "ipc/arg_reader.hpp"

namespace plinthwick::ipc {
namespace {

// rejection owns its text because some cases build it by joining resize_invalid with an ending;
// the two pointers refer to literals.
struct ReaderCase {
    const char* command;
    // Parsed only inside the test, so it must be valid JSON; the text null stands for a call
    // without an argument object.
    const char* args;
    // Empty when the arguments must be accepted; otherwise the start of the rejection.
    std::string rejection;
};

class ArgReaderTest : public ::testing::TestWithParam<ReaderCase> {
protected:
    static const CommandTable& table() {
        // Built on first use and then shared by the cases run in this process. That works because
        // they only read declarations; none binds a body.
        static const CommandTable commands = CommandTable::standard();
        return commands;
    }
};

TEST_P(ArgReaderTest, AcceptsOrRejectsAsDeclared) {
    const auto& param = GetParam();
    const Command* command = table().find(param.command);
    // Stops this case on a misspelt name, as the next line would otherwise dereference null.
    ASSERT_NE(command, nullptr) << param.command;
    // A parsed null is passed on unchanged. The dispatcher would have replaced it with an empty
    // object, so the null cases show that read_arguments() treats it that way by itself.
    auto result = read_arguments(command->spec, Json::parse(param.args));
    if (param.rejection.empty()) {
        // The message after the macro is only evaluated on failure, so error() is not called on a
        // result that holds a value.
        EXPECT_TRUE(result.has_value()) << param.command << " " << param.args << ": " << result.error();
    } else {
        // Has to be an ASSERT: going on without an error would make the next line read one that is
        // not there.
        ASSERT_FALSE(result.has_value()) << param.command << " " << param.args;
        // Only the start is compared, so a case can leave out details of the reader's wording. If
        // the actual text is shorter, substr returns all of it and the comparison fails rather
        // than throws.
        EXPECT_EQ(result.error().substr(0, param.rejection.size()), param.rejection) << result.error();
    }
}

// Common start for the four wrong cols values, followed by "invalid value" for 70000 and -1 and by
// "invalid type" for 80.5 and the string "80".
const std::string resize_invalid = "Argomento cols non valido per il comando terminal_resize: ";

// GoogleTest numbers the cases by position, so inserting one in the middle renumbers those after
// it. The expected text is as long as the case needs: {"cols":"x"} has to be rejected for id,
// which terminal_resize declares first, though cols is wrong as well, while a short start such as
// "Argomento paths non valido" leaves the reader's reason open.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgReaderTest,
    ::testing::Values(
        // integers 0-65535: bounds, sign, fraction, strings
        ReaderCase{"terminal_resize", R"({"id":"t","cols":80,"rows":24})", ""},
        ReaderCase{"terminal_resize", R"({"id":"t","cols":0,"rows":65535})", ""},
        ReaderCase{"terminal_resize", R"({"id":"t","cols":70000,"rows":24})", resize_invalid + "invalid value"},
        ReaderCase{"terminal_resize", R"({"id":"t","cols":-1,"rows":24})", resize_invalid + "invalid value"},
        ReaderCase{"terminal_resize", R"({"id":"t","cols":80.5,"rows":24})", resize_invalid + "invalid type"},
        ReaderCase{"terminal_resize", R"({"id":"t","cols":"80","rows":24})", resize_invalid + "invalid type"},
        ReaderCase{"terminal_resize", R"({"id":"t","rows":24})",
                   "Il comando terminal_resize richiede l'argomento cols."},
        // keys are exact camelCase; unknown keys are ignored
        ReaderCase{"terminal_resize", R"({"id":"t","Cols":80,"cols ":80,"rows":24})",
                   "Il comando terminal_resize richiede l'argomento cols."},
        ReaderCase{"persistent_storage_read", R"({"key":"k","extra":[1,2]})", ""},
        // the first unreadable argument in declaration order decides
        ReaderCase{"terminal_resize", R"({"cols":"x"})", "Il comando terminal_resize richiede l'argomento id."},
        // optional: absent or null means not given; otherwise typed
        ReaderCase{"git_push_branch", R"({"cwd":"/r","branch":"b"})", ""},
        ReaderCase{"git_push_branch", R"({"cwd":"/r","branch":"b","dropLocal":null})", ""},
        ReaderCase{"git_push_branch", R"({"cwd":"/r","branch":"b","dropLocal":"true"})",
                   "Argomento dropLocal non valido per il comando git_push_branch: invalid type: string"},
        ReaderCase{"persistent_storage_write", R"({"key":"k"})", ""},
        // required: null is a wrong type, except for any JSON, which needs only the key
        ReaderCase{"persistent_storage_read", R"({"key":null})",
                   "Argomento key non valido per il comando persistent_storage_read: invalid type: null"},
        ReaderCase{"pi_prompt", R"({"input":null})", ""},
        ReaderCase{"pi_prompt", R"({})", "Il comando pi_prompt richiede l'argomento input."},
        ReaderCase{"open_local_path", R"({})", "Il comando open_local_path richiede l'argomento path."},
        // no argument object at all counts as an empty one
        ReaderCase{"persistent_storage_load", R"(null)", ""},
        ReaderCase{"persistent_storage_read", R"(null)", "Il comando persistent_storage_read richiede"},
        // arrays and pairs
        ReaderCase{"available_project_directories", R"({"paths":[["a","/x"],["b","/y"]]})", ""},
        ReaderCase{"available_project_directories", R"({"paths":[["a"]]})", "Argomento paths non valido"},
        ReaderCase{"available_project_directories", R"({"paths":[["a",1]]})", "Argomento paths non valido"},
        ReaderCase{"native_media_audio_levels", R"({"ids":["a",2]})", "Argomento ids non valido"},
        ReaderCase{"native_peer_bitrate", R"({"id":"p","slot":"s","maxBitrate":-5,"degradation":"d"})",
                   "Argomento maxBitrate non valido"},
        // records: required fields, optional fields, array form, enums
        ReaderCase{"set_tray_status", R"({"busy":true,"projects":[{"id":"1","name":"P","x":0}]})", ""},
        ReaderCase{"set_tray_status", R"({"busy":true,"projects":[{"id":"1"}]})",
                   "Argomento projects non valido per il comando set_tray_status: at index 0: missing field `name`"},
        ReaderCase{"set_tray_status", R"({"busy":true,"projects":[],"labels":{"open":"Apri"}})", ""},
        ReaderCase{"set_tray_status", R"({"busy":true,"projects":[],"labels":{"open":3}})",
                   "Argomento labels non valido"},
        ReaderCase{"native_peer_ice", R"({"id":"p","candidate":{"candidate":"c","sdpMid":null}})", ""},
        ReaderCase{"native_peer_ice", R"({"id":"p","candidate":["c","0",0]})", ""},
        ReaderCase{"native_peer_ice", R"({"id":"p","candidate":["c","0",0,1]})", "Argomento candidate non valido"},
        ReaderCase{"native_peer_ice", R"({"id":"p","candidate":{"sdpMid":"0"}})", "Argomento candidate non valido"},
        ReaderCase{"native_peer_sdp", R"({"id":"p","operation":"offer","gather":false})", ""},
        ReaderCase{"native_peer_sdp", R"({"id":"p","operation":"o","sdp":{"type":"offer"},"gather":false})",
                   "Argomento sdp non valido per il comando native_peer_sdp: missing field `sdp`"},
        ReaderCase{"request_media_permission", R"({"kind":"camera"})", ""},
        ReaderCase{"request_media_permission", R"({"kind":"Camera"})", "Argomento kind non valido"},
        ReaderCase{"open_tobbin_chat", R"({"scope":{}})", ""},
        ReaderCase{"open_tobbin_chat", R"({"scope":{"view":"elsewhere"}})", "Argomento scope non valido"},
        ReaderCase{"git_prepare_task_branch",
                   R"({"cwd":"/r","branchName":"b","dependencyBranches":[{"branch":"x"},["y","abc"]]})", ""},
        ReaderCase{"git_prepare_task_branch", R"({"cwd":"/r","branchName":"b","dependencyBranches":[{}]})",
                   "Argomento dependencyBranches non valido"},
        // the event channel of native_peer_open
        ReaderCase{"native_peer_open",
                   R"({"id":"p","iceServers":[{"urls":["stun:x"]}],"events":{"__plinthwickChannel":3}})", ""},
        ReaderCase{"native_peer_open", R"({"id":"p","iceServers":[],"events":3})", "Argomento events non valido"},
        ReaderCase{"native_peer_open", R"({"id":"p","iceServers":[]})",
                   "Il comando native_peer_open richiede l'argomento events."}));

}  // namespace
}  // namespace plinthwick::ipc
