#include "desktop/pick_directory.hpp"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "common/utf8_text.hpp"

namespace plinthwick::desktop {

struct FolderAnswer::State {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<std::string> folder_path;

    void finish(std::optional<std::string> path) {
        {
            std::lock_guard lock{mutex};
            if (done) return;
            done = true;
            folder_path = std::move(path);
        }
        answered.notify_all();
    }

    std::optional<std::string> wait() {
        std::unique_lock lock{mutex};
        answered.wait(lock, [this] { return done; });
        return folder_path;
    }
};

FolderAnswer::FolderAnswer(std::shared_ptr<State> state) : state_(std::move(state)) {}

FolderAnswer& FolderAnswer::operator=(FolderAnswer&& other) noexcept {
    if (this != &other) {
        if (state_) state_->finish(std::nullopt);
        state_ = std::move(other.state_);
    }
    return *this;
}

FolderAnswer::~FolderAnswer() {
    if (state_) state_->finish(std::nullopt);
}

void FolderAnswer::send(std::optional<std::string> folder_path) {
    if (state_) state_->finish(std::move(folder_path));
}

namespace {

template <typename Show>
ipc::CommandResult wait_for_choice(Show show) {
    auto state = std::make_shared<FolderAnswer::State>();
    show(FolderAnswer{state});
    const std::optional<std::string> path = state->wait();
    if (!path) return Json(nullptr);
    return Json(unicode::replace_invalid_utf8(*path));
}

}  // namespace

ipc::CommandResult pick_directory(DirectoryPicker& picker) {
    return wait_for_choice([&picker](FolderAnswer answer) {
        picker.choose_folder("Seleziona la cartella del progetto", std::move(answer));
    });
}

ipc::CommandResult pick_node_binary(DirectoryPicker& picker) {
    return wait_for_choice(
        [&picker](FolderAnswer answer) { picker.choose_file("Seleziona l'ambiente locale", std::move(answer)); });
}

}  // namespace plinthwick::desktop
