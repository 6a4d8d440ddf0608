/*
 * Runs path operations by name with JSON arguments, the form in which a page sends them, and
 * compares the JSON answers. The result has two layers: the outer one is empty when the operation
 * is not a path operation, the inner one when it is but could not be carried out.
 */
#include <gtest/gtest.h>

#include "shell/path_operations.hpp"

namespace plinthwick::shell {
namespace {

TEST(PathOperationsTest, AnswersLikeThePagesPathModule) {
    AppPaths paths{"/opt/plinthwick", "/home/u/.local/share/com.plinthwick.office"};
    struct Case {
        const char* operation;
        const char* args;
        Json expected;
    };
    // The extension comes without its dot and is the last one alone: "archive.tar.gz" gives "gz".
    // In a join, an absolute part discards what stands before it, so "a" and "/b" give "/b".
    for (const auto& [operation, args_text, expected] : std::vector<Case>{
             {"path.basename", R"({"path": "/a/b/report.txt"})", "report.txt"},
             {"path.basename", R"({"path": "/a/b/report.txt", "ext": ".txt"})", "report"},
             {"path.basename", R"({"path": "/a/b/"})", "b"},
             {"path.dirname", R"({"path": "/a/b/report.txt"})", "/a/b"},
             {"path.dirname", R"({"path": "report.txt"})", "."},
             {"path.extname", R"({"path": "/a/b/archive.tar.gz"})", "gz"},
             {"path.extname", R"({"path": "/a/b/README"})", ""},
             {"path.normalize", R"({"path": "/a/./b/../c/"})", "/a/c"},
             {"path.isAbsolute", R"({"path": "/a"})", true},
             {"path.isAbsolute", R"({"path": "a/b"})", false},
             {"path.join", R"({"paths": ["/a", "b", "../c", "d.txt"]})", "/a/c/d.txt"},
             {"path.join", R"({"paths": ["a", "/b"]})", "/b"},
             {"path.resolve", R"({"paths": ["/x", "y"]})", "/x/y"},
             {"path.appDataDir", "{}", "/home/u/.local/share/com.plinthwick.office"},
             {"path.resourceDir", "{}", "/opt/plinthwick"},
             {"path.resolveDirectory", R"({"directory": "resource"})", "/opt/plinthwick"},
         }) {
        auto args = Json::parse(args_text);
        auto result = run_path_operation(operation, args, paths);
        // Both layers must hold a value before the double dereference below.
        ASSERT_TRUE(result && *result) << operation << " " << args.dump();
        EXPECT_EQ(**result, expected) << operation << " " << args.dump();
    }
    // The operation is known, so the outer layer is filled and may be dereferenced; the unknown
    // directory name empties the inner one.
    EXPECT_FALSE(*run_path_operation("path.resolveDirectory", Json::parse(R"({"directory": "nowhere"})"), paths));
    // An operation of another facility leaves the outer layer empty.
    EXPECT_FALSE(run_path_operation("window.show", Json::object(), paths));
}

}  // namespace
}  // namespace plinthwick::shell
