// Another program started by a test: its standard output is read line by
// line as it comes; it is stopped (SIGTERM) when the object goes, unless it
// has ended by then.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ce::testing {

class ChildProcess {
public:
    // args[0] is the program's path. env: "NAME=VALUE" entries that replace
    // or add to this process's environment. uid: run it as another user
    // (only root can; 0 keeps ours).
    explicit ChildProcess(std::vector<std::string> args, const std::vector<std::string>& env = {}, uid_t uid = 0);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Whether the program runs (its exec succeeded).
    bool Started() const { return started_; }
    // Whether it ended within ms; its wait status in *status.
    bool Ended(int ms, int* status = nullptr);
    // Ends it now (SIGTERM) unless it has ended already.
    void Stop();

    // Waits up to ms for a line (each line is taken once, in order of
    // arrival).
    bool Expect(const std::string& line, int ms = 5000);
    // The lines so far that start with prefix, taken or not.
    int Count(const std::string& prefix);
    // Every line so far, for a failure message.
    std::string Seen() const;

private:
    bool Read(int ms);
    pid_t pid_ = 0;
    int out_ = -1;
    int status_ = 0;
    bool started_ = false;
    bool done_ = false;
    std::string partial_;
    std::vector<std::string> lines_;
    size_t next_ = 0;
};

}  // namespace ce::testing
