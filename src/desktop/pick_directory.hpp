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

// The shell's native folder dialog. choose_folder is called on a worker
// thread and must not block: it shows the dialog on the main thread (folders
// only, one folder, titled `title`) and answers there when it closes.
class DirectoryPicker {
public:
    virtual ~DirectoryPicker() = default;
    virtual void choose_folder(std::string_view title, FolderAnswer answer) = 0;
};

// No arguments; runs on the blocking pool and waits for the dialog. Answers
// the chosen path (invalid UTF-8 replaced by U+FFFD) or null when there is
// none; a cancelled dialog is not an error.
ipc::CommandResult pick_directory(DirectoryPicker& picker);

}  // namespace plinthwick::desktop
