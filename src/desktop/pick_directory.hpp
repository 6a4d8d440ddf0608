#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/command_body.hpp"

namespace plinthwick::desktop {

// The sending end of a one-shot channel for the folder dialog's answer.
// Move-only; answering twice keeps the first answer. Dropping it without
// answering tells the waiting side that the dialog ended without one.
class FolderAnswer {
public:
    struct State;

    explicit FolderAnswer(std::shared_ptr<State> state);
    FolderAnswer(FolderAnswer&&) noexcept = default;
    FolderAnswer& operator=(FolderAnswer&&) noexcept;
    FolderAnswer(const FolderAnswer&) = delete;
    FolderAnswer& operator=(const FolderAnswer&) = delete;
    ~FolderAnswer();

    // The chosen folder's file-system path (raw bytes), or nothing when the
    // user cancelled or the choice has no local path.
    void send(std::optional<std::string> folder_path);

private:
    std::shared_ptr<State> state_;
};

// The shell's native file dialogs. Both are called on a worker thread and
// must not block: they show the dialog on the main thread, titled `title`,
// and answer there when it closes. choose_folder picks one folder;
// choose_file picks one file, with no file-type filters.
class DirectoryPicker {
public:
    virtual ~DirectoryPicker() = default;
    virtual void choose_folder(std::string_view title, FolderAnswer answer) = 0;
    virtual void choose_file(std::string_view title, FolderAnswer answer) = 0;
};

// No arguments; runs on the blocking pool and waits for the dialog. Answers
// the chosen path (invalid UTF-8 replaced by U+FFFD) or null when there is
// none; a cancelled dialog is not an error.
ipc::CommandResult pick_directory(DirectoryPicker& picker);

// The Node.js binary chooser: the same, through the file dialog.
ipc::CommandResult pick_node_binary(DirectoryPicker& picker);

}  // namespace plinthwick::desktop
