#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NmeaGen.h"

extern char** environ;

namespace {

std::string Rmc(const char* time) {
    return nmeagen::WithChecksum(std::string("GPRMC,") + time + ",A,2502.0000,N,12133.0000,E,20.0,90.0,010125,,,A");
}
std::string Gga(const char* time) {
    return nmeagen::WithChecksum(std::string("GPGGA,") + time + ",2502.0000,N,12133.0000,E,1,08,1.0,35.0,M,17.0,M,,");
}
const std::string kGsa = nmeagen::WithChecksum("GPGSA,A,3,02,05,06,09,12,14,17,19,,,,,1.8,1.0,1.5");

std::vector<int64_t> Offsets(const std::vector<nmeagen::ReplaySecond>& plan) {
    std::vector<int64_t> v;
    for (const auto& s : plan) v.push_back(s.atMs);
    return v;
}

}  // namespace

// Each second of the log at its own time: a drop-out is a gap, fractions of
// a second count, midnight runs on, and lines whose time cannot be trusted
// (damaged, none) never stretch or squeeze the timing.
TEST(Replay, SecondsKeepTheLogsTiming) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<int64_t> want;
    };
    std::string damagedRmc = Rmc("100001.00");
    damagedRmc[20] = damagedRmc[20] == '7' ? '3' : '7';  // its checksum now fails
    const Case cases[] = {
        {"every second", {Rmc("100000.00"), Gga("100000.00"), kGsa, Rmc("100001.00"), Gga("100001.00"), kGsa},
         {0, 1000}},
        {"three seconds dropped", {Rmc("100000.00"), Gga("100000.00"), Rmc("100001.00"), Rmc("100005.00"), Gga("100005.00")},
         {0, 1000, 5000}},
        {"tenths", {Rmc("100000.00"), Rmc("100000.20"), Rmc("100000.40"), Rmc("100001.40")}, {0, 200, 400, 1400}},
        {"midnight", {Rmc("235959.00"), Rmc("000000.00"), Rmc("000002.00")}, {0, 1000, 3000}},
        {"damaged RMC, good GGA", {Rmc("100000.00"), damagedRmc, Gga("100001.00"), Rmc("100003.00")}, {0, 1000, 3000}},
        {"no checksums", {"$GPRMC,100000", "$GPGGA,100000", "$GPRMC,100004", "$GPRMC,100009"}, {0, 1000, 2000}},
        {"time goes back", {Rmc("100000.00"), Rmc("100001.00"), Rmc("090000.00"), Rmc("090002.00")}, {0, 1000, 2000, 4000}},
        {"same second twice", {Rmc("100000.00"), Rmc("100000.00"), Gga("100000.00"), Rmc("100001.00")}, {0, 1000}},
    };
    for (const Case& c : cases) {
        auto plan = nmeagen::PlanReplay(c.lines);
        EXPECT_EQ(Offsets(plan), c.want) << c.name;
    }
    // Nothing is left out or put in another second.
    auto plan = nmeagen::PlanReplay(cases[1].lines);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].text, Rmc("100000.00") + "\r\n" + Gga("100000.00") + "\r\n");
    EXPECT_EQ(plan[2].text, Rmc("100005.00") + "\r\n" + Gga("100005.00") + "\r\n");
}

// A made-up drive with drop-outs, void seconds and damaged lines: every
// second the maker wrote is played at its own second.
TEST(Replay, GeneratedDriveWithDropOuts) {
    nmeagen::Options o;
    o.dropoutRate = 0.15;
    o.voidRate = 0.05;
    o.damageRate = 0.02;
    o.startTime = 235900;  // across midnight as well
    std::vector<std::string> lines = nmeagen::MakeDrive(nmeagen::DemoRoute(), o);
    auto plan = nmeagen::PlanReplay(lines);
    ASSERT_GT(plan.size(), 100u);
    int gaps = 0;
    size_t played = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        played += size_t(std::count(plan[i].text.begin(), plan[i].text.end(), '\n'));
        ASSERT_EQ(plan[i].atMs % 1000, 0) << i;
        // The second's own time, where one of its lines can be trusted.
        int64_t own = -1;
        size_t from = 0;
        while (own < 0 && from < plan[i].text.size()) {
            size_t eol = plan[i].text.find("\r\n", from);
            own = nmeagen::SentenceTimeMs(plan[i].text.substr(from, eol - from));
            from = eol + 2;
        }
        if (own >= 0) {
            EXPECT_EQ((own - 86340000 + 86400000) % 86400000, plan[i].atMs) << i;
        }
        if (i > 0) gaps += plan[i].atMs - plan[i - 1].atMs > 1000;
    }
    EXPECT_EQ(played, lines.size());
    EXPECT_GT(gaps, 5);
}

// The tool on the real clock, ten log seconds a second: the seconds after a
// drop-out come as late as the drop-out was long.
TEST(Replay, ToolLeavesTheDropOutSilent) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios t;
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    std::string dev = ttyname(slave);
    auto log = std::filesystem::temp_directory_path() / ("replay_" + std::to_string(getpid()) + ".nmea");
    {
        std::ofstream f(log, std::ios::binary);
        for (const char* time : {"100000.00", "100001.00", "100007.00", "100008.00"})
            f << Rmc(time) << "\r\n" << Gga(time) << "\r\n";
    }
    std::string logPath = log.string();
    const char* argv[] = {NMEA_TOOL, "replay", logPath.c_str(), "--device", dev.c_str(), "--speed", "10", nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, NMEA_TOOL, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // When each RMC arrives.
    using clock = std::chrono::steady_clock;
    std::vector<clock::time_point> rmcAt;
    std::string pending;
    const auto giveUp = clock::now() + std::chrono::seconds(20);
    while (rmcAt.size() < 4 && clock::now() < giveUp) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, size_t(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1))
            if (pending.compare(0, 6, "$GPRMC") == 0) rmcAt.push_back(clock::now());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    close(slave);
    std::filesystem::remove(log);
    ASSERT_EQ(rmcAt.size(), 4u);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto ms = [](clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    // Six log seconds missing: 600 ms of silence where a second lasts 100.
    // Each second is written at its time from the start, never early, so a
    // busy machine can only make the gap look shorter by being late with
    // the second before it.
    EXPECT_GE(ms(rmcAt[2] - rmcAt[0]), 600);
    EXPECT_GE(ms(rmcAt[2] - rmcAt[1]), 400);
    EXPECT_GE(ms(rmcAt[3] - rmcAt[0]), 700);
}
