/*
 * Sets up map folders for the tests and moves whole files in and out of memory. A test copies or
 * generates a set, may rewrite bytes in it, and makes the folder current with UseFolder before it
 * opens a map. Temporary names carry the process id, so test processes running at once don't share
 * a folder.
 */
#include "map_test_util.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/ce_text.h"

namespace maptest {

void UseFolder(const std::string& hostDir) {
    std::string dev = hostDir;
    // "/tmp/a" is passed on as "\tmp\a".
    for (char& c : dev)
        if (c == '/') c = '\\';
    navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
}

std::string CopyOfTiny(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path dst = fs::temp_directory_path() / ("navmap_" + name + "_" + std::to_string(::getpid()));
    // The same name used twice starts over; copying onto existing files would throw.
    fs::remove_all(dst);
    fs::copy(TinyDir(), dst, fs::copy_options::recursive);
    return dst.string();
}

bool MakeSet(const std::string& set, std::string& dir) {
    namespace fs = std::filesystem;
    dir = (fs::temp_directory_path() / ("navmap_" + set + "_" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    pid_t pid = ::fork();
    if (pid == 0) {
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        const char* argv[] = {MAPMAKER_PATH, set.c_str(), dir.c_str(), nullptr};
        ::execv(MAPMAKER_PATH, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal counts as failure, and so does 127, which the child returns when execv
    // fails.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Utf8(const CString& s) { return ce::ToUtf8(s.str()); }

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace maptest
