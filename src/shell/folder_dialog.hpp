#pragma once

#include <string_view>

#include "desktop/pick_directory.hpp"

namespace plinthwick::shell {

// The system's file and folder choosers (GtkFileChooserNative, so a portal
// dialog where one exists). Called from any thread; the dialog runs on the
// main loop and answers there when it closes.
class FolderDialog final : public desktop::DirectoryPicker {
public:
    void choose_folder(std::string_view title, desktop::FolderAnswer answer) override;
    void choose_file(std::string_view title, desktop::FolderAnswer answer) override;
};

}  // namespace plinthwick::shell
