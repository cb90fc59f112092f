// An X server of its own for a test process: Xvfb on a free display number,
// with a 480 x 234 screen, stopped when the process ends (after the display
// backend has let go of it).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace ce::testing {

class Xvfb {
public:
    // Starts the server (once per process) and points DISPLAY at it and
    // CE_DISPLAY at the x11 backend. False with a reason when it cannot.
    static bool Start(std::string* error);
    static const std::string& Display();
};

// The server for a whole test program; register it once per program:
//   auto* g_env = ::testing::AddGlobalTestEnvironment(new ce::testing::XvfbEnvironment);
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Xvfb::Start(&error)) << error;
        // The programs these tests start run from the shared build tree, so
        // their single-instance names would meet those of test runs in other
        // build trees on the machine; a runtime folder of this process's own
        // keeps them apart.
        char tmpl[] = "/tmp/ce_run_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        runtime_ = tmpl;
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        if (!runtime_.empty()) std::filesystem::remove_all(runtime_, ec);
    }

private:
    std::string runtime_;
};

}  // namespace ce::testing
