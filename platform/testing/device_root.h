// A scratch device root for one test: CE_ROOT points at a fresh folder that
// goes away with the fixture.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ce::testing {

class DeviceRoot : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ce_root_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("CE_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
        unsetenv("CE_ROOT");
    }
    // The host path of a path relative to the root.
    std::string Host(const std::string& rel) const { return root_ + "/" + rel; }
    // Writes a file (and the folders on its way).
    void Put(const std::string& rel, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(Host(rel)).parent_path());
        std::ofstream(Host(rel), std::ios::binary) << bytes;
    }
    // A file's bytes; empty when it is not there.
    std::string Get(const std::string& rel) const {
        std::ifstream f(Host(rel), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& rel) const { return std::filesystem::exists(Host(rel)); }
    std::string root_;
};

}  // namespace ce::testing
