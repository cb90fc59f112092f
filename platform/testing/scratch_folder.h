// Scratch folders that live as long as the test process: a fixture may hand
// one to several tests, and none is left in the temporary folder afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ce::testing {

// A fresh, empty folder "<prefix>_<name>_<pid>" under the temporary folder;
// every folder made here is removed when the process ends.
inline std::string ProcessScratchFolder(const std::string& prefix, const std::string& name) {
    namespace fs = std::filesystem;
    struct Made {
        std::vector<std::string> paths;
        ~Made() {
            std::error_code ec;
            for (const std::string& p : paths) fs::remove_all(p, ec);
        }
    };
    static Made made;
    fs::path d = fs::temp_directory_path() / (prefix + "_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    made.paths.push_back(d.string());
    return d.string();
}

}  // namespace ce::testing
