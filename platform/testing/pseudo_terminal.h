// A pseudo-terminal in raw mode: the test holds the master, the code under
// test opens the slave as its serial port.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ce::testing {

struct Pty {
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ptsname(master);
        termios t;
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
    }
    ~Pty() { Close(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    void Close() {
        if (master >= 0) close(master);
        master = -1;
    }
    // Writes the bytes (each 0..255) to the slave's reader.
    bool Send(const std::vector<int>& bytes) const {
        std::string s;
        for (int b : bytes) s += static_cast<char>(b);
        return write(master, s.data(), s.size()) == static_cast<ssize_t>(s.size());
    }
    int master = -1;
    std::string slave;
};

}  // namespace ce::testing
