/*
 * Gives a test its own uniquely named folder under the system's temporary directory, fills it
 * through write() and deletes the whole tree on destruction.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace plinthwick::env::test_support {

// A temporary folder removed with the test.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "plinthwick-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable string.
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& path() const { return path_; }

    // Writes a file (creating its folders); executable when asked.
    std::filesystem::path write(const std::string& relative, const std::string& content,
                                bool executable = false) const {
        auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        // The unnamed stream closes at the end of this statement, so the content is on file before
        // the mode changes or a script is run.
        std::ofstream(file, std::ios::binary) << content;
        if (executable) {
            std::filesystem::permissions(file, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        }
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace plinthwick::env::test_support
