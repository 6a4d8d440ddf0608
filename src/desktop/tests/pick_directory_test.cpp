/*
 * Checks how the pick commands turn a dialog's answer into a command result. The fake picker
 * records the title it was asked with and hands the answer object to a function given by the test,
 * which may send a path, send nothing chosen, drop the object or pass it to another thread. The
 * command waits until one of these has happened and then gives the path as a string, or null.
 */
#include "desktop/pick_directory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace plinthwick::desktop {
namespace {

// Stands in for the shell's dialog: answers (or not) the way `behaviour`
// says, possibly from another thread as the main loop would.
class FakePicker : public DirectoryPicker {
public:
    explicit FakePicker(std::function<void(FolderAnswer)> behaviour) : behaviour_(std::move(behaviour)) {}

    void choose_folder(std::string_view title, FolderAnswer answer) override {
        titles.emplace_back(title);
        // The answer is moved on, not kept, so that it ends with the behaviour and a dropped one
        // is noticed.
        behaviour_(std::move(answer));
    }
    void choose_file(std::string_view title, FolderAnswer answer) override {
        file_titles.emplace_back(title);
        behaviour_(std::move(answer));
    }

    // Two lists, so that a test can tell which of the two dialogs was opened.
    std::vector<std::string> file_titles;
    std::vector<std::string> titles;

private:
    std::function<void(FolderAnswer)> behaviour_;
};

// Takes the picker by reference so that the caller can look at the recorded titles afterwards.
Json pick_with(FakePicker& picker) {
    const auto result = pick_directory(picker);
    EXPECT_TRUE(result.has_value());
    return std::get<Json>(*result);
}

TEST(PickDirectory, AnswersTheChosenFolder) {
    FakePicker picker{[](FolderAnswer answer) { answer.send("/home/anna/progetti/città"); }};
    EXPECT_EQ(pick_with(picker), Json("/home/anna/progetti/città"));
    EXPECT_EQ(picker.titles, (std::vector<std::string>{"Seleziona la cartella del progetto"}));
}

TEST(PickNodeBinary, UsesTheFileDialogAndAnswersItsChoice) {
    FakePicker picker{[](FolderAnswer answer) { answer.send("/opt/node/bin/node"); }};
    const auto result = pick_node_binary(picker);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(std::get<Json>(*result), Json("/opt/node/bin/node"));
    EXPECT_TRUE(picker.titles.empty());
    EXPECT_EQ(picker.file_titles, (std::vector<std::string>{"Seleziona l'ambiente locale"}));

    FakePicker cancelled{[](FolderAnswer answer) { answer.send(std::nullopt); }};
    const auto none = pick_node_binary(cancelled);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(std::get<Json>(*none), Json(nullptr));
}

TEST(PickDirectory, CancelOrNoAnswerIsNull) {
    FakePicker cancelled{[](FolderAnswer answer) { answer.send(std::nullopt); }};
    EXPECT_EQ(pick_with(cancelled), Json(nullptr));

    // The answer is destroyed unsent when the function returns. That has to end the wait with
    // null, or the command would hang.
    FakePicker dropped{[](FolderAnswer) {}};
    EXPECT_EQ(pick_with(dropped), Json(nullptr));
}

TEST(PickDirectory, WaitsForAnAnswerFromAnotherThread) {
    // Declared outside the picker so that the thread outlives the call and can be joined at the
    // end.
    std::thread dialog;
    FakePicker picker{[&dialog](FolderAnswer answer) {
        dialog = std::thread{[answer = std::move(answer)]() mutable {
            // The delay gives the command time to be waiting before the answer comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            answer.send("/srv/project");
            // The first answer may already have released the command, so a second one must change
            // nothing.
            answer.send("/second/answer/ignored");
        }};
    }};
    EXPECT_EQ(pick_with(picker), Json("/srv/project"));
    // Destroying a thread that was not joined would end the program.
    dialog.join();
}

TEST(PickDirectory, InvalidUtf8InThePathIsReplaced) {
    FakePicker picker{[](FolderAnswer answer) {
        // The literal is split because "b" is a hex digit and would otherwise be read as part of
        // the \xff escape. The lone byte is not valid UTF-8, which JSON text needs, so it comes
        // out as U+FFFD.
        answer.send(
            std::string{"/tmp/a\xff"
                        "b"});
    }};
    EXPECT_EQ(pick_with(picker), Json("/tmp/a\uFFFDb"));
}

}  // namespace
}  // namespace plinthwick::desktop
