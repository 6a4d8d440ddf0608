#include <gtest/gtest.h>

#include "host_fixture.hpp"
#include "ipc/arg_reader.hpp"
#include "ipc/errors.hpp"

using namespace plinthwick;
using namespace plinthwick::agent;
using test_support::HostFixture;

namespace {

// Answers a few git methods the ways a host may, and echoes every other
// request line so the test can read exactly what was sent.
const char* git_host = R"JS(
import { createInterface } from 'node:readline';
createInterface({ input: process.stdin }).on('line', (line) => {
  const request = JSON.parse(line);
  const reply = (fields) => process.stdout.write(JSON.stringify({ type: 'response', id: request.id, ...fields }) + '\n');
  switch (request.method) {
    case 'gitCheckoutBranch': reply({ success: true }); break;
    case 'gitDeleteBranch': reply({ success: false, error: 'Il branch main è protetto.' }); break;
    case 'gitSnapshot': reply({ success: true, result: { head: 'abc', files: [], diff: '', extra: { kept: [1, 'two'] } } }); break;
    default: reply({ success: true, result: { line } });
  }
});
)JS";

// Runs a command as the dispatcher does: its declared arguments are read
// first, and only a call that passes reaches the body.
class GitCommands {
public:
    GitCommands() : table_(ipc::CommandTable::standard()) {
        fixture_.use_stand_in_host(git_host);
        state_ = std::make_unique<PiState>(fixture_.places(), fixture_.sink());
        bind_agent_commands(table_, *state_);
    }

    // A failed argument check becomes an invalid_arguments error carrying the reader's text, and
    // the host is not asked. On success the body gets the original `args`, not the reader's
    // result, so defaults seen in a request were added after this point. `name` must be in the
    // table, since the pointer found is used directly.
    ipc::CommandResult operator()(std::string_view name, const Json& args) const {
        const auto* command = table_.find(name);
        if (auto read = ipc::read_arguments(command->spec, args); !read) {
            return std::unexpected(ipc::CommandError(ipc::ErrorCode::invalid_arguments, read.error()));
        }
        return command->body({args, "main", nullptr});
    }

    Json sent(std::string_view name, const Json& args) const {
        auto result = (*this)(name, args);
        EXPECT_TRUE(result) << name << ": " << (result ? "" : result.error().message);
        if (!result) return {};
        Json request = Json::parse(std::get<Json>(*result).at("line").get<std::string>());
        request.erase("id");
        return request;
    }

private:
    HostFixture fixture_;
    ipc::CommandTable table_;
    std::unique_ptr<PiState> state_;
};

// `keys` is taken by value, so adding the method leaves the caller's object untouched.
Json with_method(const char* method, Json keys) {
    keys["method"] = method;
    return keys;
}

}  // namespace

TEST(GitCommands, SendEveryKeyWithItsDefault) {
    GitCommands run;
    Json no_author = {{"authorName", nullptr}, {"authorEmail", nullptr}};
    // Merges into a copy; where both objects hold the same key, the value from `more` wins.
    auto plus = [](Json keys, const Json& more) {
        keys.update(more);
        return keys;
    };
    struct Case {
        const char* name;
        const char* command;
        Json args;
        Json expected;
    };
    // Optional keys are sent even when the caller leaves them out: flags as false, texts and
    // numbers as null, dependencyBranches as an empty array. An explicit null counts as left out,
    // so the push case turns dropLocal null into false, while isolated true and authorName "Ada"
    // pass through and the absent authorEmail becomes null. Nulls nested inside JSON values, such
    // as columnMerge's sourceCommit, stay as given.
    const Case cases[] = {
        {"finish task branch defaults",
         "git_finish_task_branch",
         {{"cwd", "/p"}, {"baseBranch", "main"}, {"commitMessage", "feat: x"}},
         with_method("gitFinishTaskBranch",
                     plus({{"cwd", "/p"}, {"baseBranch", "main"}, {"commitMessage", "feat: x"}, {"isolated", false}},
                          no_author))},
        {"tree without fetchRemote",
         "git_fennick_tree",
         {{"cwd", "/p"}},
         with_method("gitFennickTree", {{"cwd", "/p"}, {"fetchRemote", false}})},
        {"tree with fetchRemote",
         "git_fennick_tree",
         {{"cwd", "/p"}, {"fetchRemote", true}},
         with_method("gitFennickTree", {{"cwd", "/p"}, {"fetchRemote", true}})},
        {"preview without sourceCommit",
         "git_preview_branch",
         {{"cwd", "/p"}, {"branch", "b"}},
         with_method("gitPreviewBranch",
                     plus({{"cwd", "/p"}, {"branch", "b"}, {"base", nullptr}, {"sourceCommit", nullptr}}, no_author))},
        {"branch snapshot with only cwd and branch",
         "git_branch_snapshot",
         {{"cwd", "/p"}, {"branch", "b"}},
         with_method("gitBranchSnapshot",
                     {{"cwd", "/p"}, {"branch", "b"}, {"base", nullptr}, {"taskId", nullptr}, {"fetchRemote", false}})},
        {"push with null flags",
         "git_push_branch",
         {{"cwd", "/p"}, {"branch", "b"}, {"dropLocal", nullptr}, {"isolated", true}, {"authorName", "Ada"}},
         with_method("gitPushBranch", {{"cwd", "/p"},
                                       {"branch", "b"},
                                       {"dropLocal", false},
                                       {"isolated", true},
                                       {"authorName", "Ada"},
                                       {"authorEmail", nullptr}})},
        {"isolation status sends the method alone",
         "pi_isolation_status",
         Json::object(),
         {{"method", "isolationStatus"}}},
        {"ensure repository",
         "git_ensure_repo",
         {{"cwd", "/p"}, {"initialize", true}},
         with_method("gitEnsureRepo", {{"cwd", "/p"}, {"initialize", true}})},
        {"release history page",
         "git_project_release",
         {{"cwd", "/p"}, {"branch", "main"}, {"action", "history"}, {"offset", 20}},
         with_method("gitProjectRelease", plus({{"cwd", "/p"},
                                                {"branch", "main"},
                                                {"action", "history"},
                                                {"changelogEnabled", false},
                                                {"changelogTasks", nullptr},
                                                {"version", nullptr},
                                                {"offset", 20},
                                                {"expectedHead", nullptr}},
                                               no_author))},
        {"release without offset",
         "git_project_release",
         {{"cwd", "/p"}, {"branch", "main"}, {"action", "preview"}},
         with_method("gitProjectRelease", plus({{"cwd", "/p"},
                                                {"branch", "main"},
                                                {"action", "preview"},
                                                {"changelogEnabled", false},
                                                {"changelogTasks", nullptr},
                                                {"version", nullptr},
                                                {"offset", nullptr},
                                                {"expectedHead", nullptr}},
                                               no_author))},
        {"merge passes JSON values unchanged",
         "git_merge_branches",
         {{"cwd", "/p"},
          {"source", "feature/x"},
          {"target", "main"},
          {"columnMerge", {{"sourceCommit", nullptr}}},
          {"expectedHeads", {{"source", "abc"}, {"verifyDeliveryTree", true}}},
          {"changelogTasks", Json::array({{{"headCommit", "abc"}, {"taskNumber", 4}}})},
          {"pushTarget", true}},
         with_method("gitMergeBranches",
                     plus({{"cwd", "/p"},
                           {"source", "feature/x"},
                           {"target", "main"},
                           {"deleteSource", false},
                           {"columnMerge", {{"sourceCommit", nullptr}}},
                           {"pushTarget", true},
                           {"isolated", false},
                           {"expectedHeads", {{"source", "abc"}, {"verifyDeliveryTree", true}}},
                           {"changelogBranch", nullptr},
                           {"changelogTasks", Json::array({{{"headCommit", "abc"}, {"taskNumber", 4}}})}},
                          no_author))},
        {"prepare defaults",
         "git_prepare_task_branch",
         {{"cwd", "/p"}, {"branchName", "feature/x"}},
         with_method("gitPrepareTaskBranch", plus({{"cwd", "/p"},
                                                   {"branchName", "feature/x"},
                                                   {"baseBranch", nullptr},
                                                   {"taskId", nullptr},
                                                   {"isolated", false},
                                                   {"requireExisting", false},
                                                   {"taskHeadCommit", nullptr},
                                                   {"dependencyBranches", Json::array()},
                                                   {"allowConflictResolution", false},
                                                   {"dependencyResolution", nullptr}},
                                                  no_author))},
    };
    // The whole request is compared, so a missing default fails a case just as an unexpected extra
    // key does.
    for (const auto& c : cases) EXPECT_EQ(run.sent(c.command, c.args), c.expected) << c.name;
}

TEST(GitCommands, WriteDependencySourcesAsObjects) {
    GitCommands run;
    auto sources = [&](const Json& given) {
        Json args{{"cwd", "/p"}, {"branchName", "feature/x"}, {"dependencyBranches", given}};
        return run.sent("git_prepare_task_branch", args).at("dependencyBranches");
    };
    // A dependency may be given as a [branch, headCommit] pair or as an object, and both forms
    // leave as objects with exactly these two keys. ["feature/b", "c2"] becomes branch "feature/b"
    // with headCommit "c2"; the object for feature/d gains a null headCommit, and the unknown key
    // `ignored` is dropped. The order of the list is kept.
    Json given = Json::array({Json::array({"feature/a", nullptr}),
                              Json::array({"feature/b", "c2"}),
                              {{"branch", "feature/c"}, {"headCommit", "c3"}, {"ignored", 1}},
                              {{"branch", "feature/d"}}});
    Json expected = Json::array({{{"branch", "feature/a"}, {"headCommit", nullptr}},
                                 {{"branch", "feature/b"}, {"headCommit", "c2"}},
                                 {{"branch", "feature/c"}, {"headCommit", "c3"}},
                                 {{"branch", "feature/d"}, {"headCommit", nullptr}}});
    EXPECT_EQ(sources(given), expected);
    // A null list is sent as an empty array, the same as a list left out.
    EXPECT_EQ(sources(nullptr), Json::array());
}

TEST(GitCommands, RejectUnreadableArgumentsWithTheShellsTexts) {
    GitCommands run;
    // Wraps one entry in a list of its own, which is why the expected texts say "at index 0".
    auto dependencies = [](Json given) {
        return Json{{"cwd", "/p"}, {"branchName", "feature/x"}, {"dependencyBranches", Json::array({given})}};
    };
    auto invalid = [](const char* command, const char* key, const char* reader) {
        return ipc::invalid_arguments(command, key, reader);
    };
    struct Case {
        const char* command;
        Json args;
        std::string expected;
    };
    // The text depends on what is wrong. A required key left out has its own message, while an
    // unreadable value names the command, the key and the reader's complaint. Pairs need exactly
    // two elements, so lengths 1 and 3 are both refused, and a wrong element is reported by its
    // field, as with 7 for `branch`. For offset, -1 is an integer outside the unsigned range and
    // gives "invalid value", whereas 2.5 is the wrong kind of number and gives "invalid type".
    const Case cases[] = {
        {"git_ensure_repo", {{"cwd", "/p"}}, ipc::missing_required_key("git_ensure_repo", "initialize")},
        {"git_snapshot", Json::object(), ipc::missing_required_key("git_snapshot", "cwd")},
        {"git_fennick_tree",
         {{"cwd", 3}},
         invalid("git_fennick_tree", "cwd", "invalid type: integer `3`, expected a string")},
        {"git_fennick_tree",
         {{"cwd", "/p"}, {"fetchRemote", "yes"}},
         invalid("git_fennick_tree", "fetchRemote", "invalid type: string \"yes\", expected a boolean")},
        {"git_prepare_task_branch", dependencies({{"headCommit", "c1"}}),
         invalid("git_prepare_task_branch", "dependencyBranches", "at index 0: missing field `branch`")},
        {"git_prepare_task_branch", dependencies(Json::array({"feature/a"})),
         invalid("git_prepare_task_branch", "dependencyBranches",
                 "at index 0: invalid length 1, expected struct TaskDependencySource with 2 elements")},
        {"git_prepare_task_branch", dependencies(Json::array({"feature/a", nullptr, "c1"})),
         invalid("git_prepare_task_branch", "dependencyBranches",
                 "at index 0: invalid length 3, expected struct TaskDependencySource with 2 elements")},
        {"git_prepare_task_branch", dependencies(Json::array({7, nullptr})),
         invalid("git_prepare_task_branch", "dependencyBranches",
                 "at index 0: field `branch`: invalid type: integer `7`, expected a string")},
        {"git_prepare_task_branch", dependencies("feature/a"),
         invalid("git_prepare_task_branch", "dependencyBranches",
                 "at index 0: invalid type: string \"feature/a\", expected struct TaskDependencySource")},
        {"git_project_release",
         {{"cwd", "/p"}, {"branch", "main"}, {"action", "history"}, {"offset", -1}},
         invalid("git_project_release", "offset", "invalid value: integer `-1`, expected u64")},
        {"git_project_release",
         {{"cwd", "/p"}, {"branch", "main"}, {"action", "history"}, {"offset", 2.5}},
         invalid("git_project_release", "offset", "invalid type: floating point `2.5`, expected u64")},
    };
    for (const auto& c : cases) {
        auto result = run(c.command, c.args);
        // Has to stop the test if a call is accepted, because a result holding a value has no
        // error to compare below.
        ASSERT_FALSE(result) << c.command << " " << c.args.dump();
        EXPECT_EQ(result.error(), ipc::CommandError(ipc::ErrorCode::invalid_arguments, c.expected));
    }
}

TEST(GitCommands, AnswerTheHostsResultOrItsErrorText) {
    GitCommands run;
    auto checkout = run("git_checkout_branch", {{"cwd", "/p"}, {"branch", "b"}});
    ASSERT_TRUE(checkout) << checkout.error();
    EXPECT_EQ(std::get<Json>(*checkout), Json(nullptr));

    auto snapshot = run("git_snapshot", {{"cwd", "/p"}});
    ASSERT_TRUE(snapshot) << snapshot.error();
    // The nested `extra` key shows that fields of the host's result are passed on as they came,
    // not picked from a fixed list.
    EXPECT_EQ(std::get<Json>(*snapshot),
              Json({{"head", "abc"}, {"files", Json::array()}, {"diff", ""}, {"extra", {{"kept", {1, "two"}}}}}));

    auto deleted = run("git_delete_branch", {{"cwd", "/p"}, {"branch", "main"}});
    ASSERT_FALSE(deleted);
    // A reply with success false becomes the command's error, with the host's text unaltered.
    EXPECT_EQ(deleted.error(), "Il branch main è protetto.");
}

// The same commands against the real agent host and Debian's git, on a
// folder made here: the answers are the host's own, passed on unchanged.
TEST(GitCommands, ReachTheRealHostsGit) {
    HostFixture fixture;
    PiState state(fixture.places(), fixture.sink());
    // This runner calls the command body without the argument check, so the calls below must pass
    // complete, well-typed arguments themselves.
    test_support::AgentCommands run(state);
    auto folder = fixture.dir().path() / "project";
    fixture.dir().write("project/notes.txt", "prime note\n");
    Json cwd{{"cwd", folder.string()}};

    // With initialize false the host only reports that the folder has no repository yet. The
    // second call, with true, creates it, and the snapshot and branch steps below rely on that.
    auto checked = run("git_ensure_repo", {{"cwd", folder.string()}, {"initialize", false}});
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_EQ(std::get<Json>(*checked), Json({{"initialized", false}, {"needsInitialization", true}}));
    auto made = run("git_ensure_repo", {{"cwd", folder.string()}, {"initialize", true}});
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(std::get<Json>(*made), Json({{"initialized", true}, {"needsInitialization", false}}));

    auto snapshot = run("git_snapshot", cwd);
    ASSERT_TRUE(snapshot) << snapshot.error();
    const Json& files = std::get<Json>(*snapshot).at("files");
    EXPECT_EQ(files, Json::array({{{"path", "notes.txt"}, {"status", "??"}}})) << std::get<Json>(*snapshot).dump(2);

    auto refused = run("git_create_branch", {{"cwd", folder.string()}, {"branch", "-x"}, {"base", "main"}});
    ASSERT_FALSE(refused);
    // Looks only for the branch name in the refusal, so the rest of the wording may differ.
    EXPECT_NE(refused.error().message.find("-x"), std::string::npos) << refused.error();
}
