// nmea make: writes an NMEA log of a drive (stdout or -o FILE).
// nmea replay LOG: plays a log into a pseudo-terminal at its real pace (each
// second of the log when its sentences' times say, so a drop-out is silence)
// and prints the terminal's path, so the running program can be pointed at
// it (CE_COMn=PATH); or into --device PATH.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MapData.h"
#include "MapDataNetwork.h"
#include "NmeaGen.h"
#include "PathFinder.h"
#include "RoadSnapper.h"
#include "base/ce_text.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage:\n"
                 "  nmea make [-o FILE] [--route LON,LAT;LON,LAT;...] [--speed KMH] [--noise M]\n"
                 "            [--map FOLDER --from LON,LAT --to LON,LAT [--method 0-4]]\n"
                 "            [--dropout P] [--void P] [--damage P] [--seed N]\n"
                 "  nmea replay LOG [--device PATH] [--speed FACTOR] [--loop]\n");
}

// Splits at ';' and drops an item that does not scan as two numbers, so "121.5,25.0;x;121.6,25.1"
// gives two points. The result carries no error: callers judge it by its size, exactly one point
// for --from and --to, at least two for a route.
std::vector<nmeagen::Point> ParseRoute(const std::string& s) {
    std::vector<nmeagen::Point> r;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, ';')) {
        double lon, lat;
        if (std::sscanf(item.c_str(), "%lf,%lf", &lon, &lat) == 2) r.push_back({lon, lat});
    }
    return r;
}

// The road route between two points of a map set, as a polyline.
std::vector<nmeagen::Point> MapRoute(const std::string& folder, nmeagen::Point from, nmeagen::Point to, int method) {
    std::vector<nmeagen::Point> out;
    std::string dev = std::filesystem::absolute(folder).lexically_normal().string();
    if (dev.size() > 1 && dev.back() == '/') dev.pop_back();
    for (char& c : dev)
        if (c == '/') c = '\\';
    // Has to come before Open, which takes no path of its own.
    navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
    // Static, so the map lives until the process ends, longer than the network, snapper and finder
    // below that work on it through pointers.
    static CMapData map;
    if (!map.Open()) {
        std::fprintf(stderr, "nmea make: cannot open the map set in %s\n", folder.c_str());
        return out;
    }
    CMapDataNetwork net(&map);
    CRoadSnapper snapper(&net);
    int d;
    // Map units are hundred-thousandths of a degree, and the cast cuts off any remainder: 121.5,
    // 25.25 becomes 12150000, 2525000.
    auto mapPt = [](nmeagen::Point p) { return POINT{LONG(p.lon * 100000.0), LONG(p.lat * 100000.0)}; };
    RoadSnapResult a = snapper.FindNearestRoad(mapPt(from), d);
    RoadSnapResult b = snapper.FindNearestRoad(mapPt(to), d);
    // A negative cell marks a failed snap. The distance in d is not looked at, so a road found at
    // any distance is accepted.
    if (a.cell < 0 || b.cell < 0) {
        std::fprintf(stderr, "nmea make: no road near the start or the goal\n");
        return out;
    }
    CPathFinder pf(&net);
    pf.SetRouteMethod(RouteMethodCode(method));
    if (pf.FindPath(false, a.cell, a.link, b.cell, b.link, 1) == 0) {
        std::fprintf(stderr, "nmea make: no route\n");
        return out;
    }
    for (const RouteItem& it : pf.GetRouteItems()) {
        int n = net.GetLinkPointCount(it.cell, it.link);
        for (int k = 0; k < n; ++k) {
            // Points are read backwards when the link is driven from its other end: with n = 4 the
            // indices run 3, 2, 1, 0. Without this the polyline would jump to and fro at such
            // links.
            POINT p = net.GetLinkPoint(it.cell, it.link, it.end == 0 ? k : n - 1 - k);
            nmeagen::Point q = nmeagen::FromMap(p.x, p.y);
            // Where one link begins at the point where the last one stopped, that point would come
            // twice. Exact comparison will do, as both copies are converted from the same map
            // integers.
            if (out.empty() || out.back().lon != q.lon || out.back().lat != q.lat) out.push_back(q);
        }
    }
    return out;
}

// Returns 2 for wrong arguments or a route that is too short, 1 when the output cannot be opened
// or written, and 0 otherwise.
int Make(int argc, char** argv) {
    nmeagen::Options o;
    std::string outPath;
    std::vector<nmeagen::Point> route = nmeagen::DemoRoute();
    std::string mapFolder;
    std::vector<nmeagen::Point> ends;
    int method = 0;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the option's value and moves i past it, so that the loop does not read the value
        // as an option. A missing value ends the process here, because a return would only leave
        // the lambda.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "-o") outPath = next();
        else if (a == "--route") route = ParseRoute(next());
        else if (a == "--map") mapFolder = next();
        else if (a == "--from" || a == "--to") {
            auto p = ParseRoute(next());
            if (p.size() != 1) {
                Usage();
                return 2;
            }
            ends.push_back(p[0]);
        } else if (a == "--method") method = std::atoi(next().c_str());
        else if (a == "--speed") o.speedKmh = std::atof(next().c_str());
        else if (a == "--noise") o.noiseMeters = std::atof(next().c_str());
        else if (a == "--dropout") o.dropoutRate = std::atof(next().c_str());
        else if (a == "--void") o.voidRate = std::atof(next().c_str());
        else if (a == "--damage") o.damageRate = std::atof(next().c_str());
        else if (a == "--seed") o.seed = uint32_t(std::strtoul(next().c_str(), nullptr, 10));
        else {
            Usage();
            return 2;
        }
    }
    // A map route replaces both the demo route and one given with --route. Without --map the end
    // points and the method have no effect.
    if (!mapFolder.empty()) {
        if (ends.size() != 2) {
            Usage();
            return 2;
        }
        route = MapRoute(mapFolder, ends[0], ends[1], method);
    }
    // This also catches a failed MapRoute, which has printed its own reason and returned an empty
    // list.
    if (route.size() < 2) {
        std::fprintf(stderr, "nmea make: a route needs two points or more\n");
        return 2;
    }
    // Declared outside the block because `out` may point to it until the function returns.
    std::ofstream file;
    std::ostream* out = &std::cout;
    if (!outPath.empty()) {
        file.open(outPath, std::ios::binary);
        if (!file) {
            std::perror(outPath.c_str());
            return 1;
        }
        out = &file;
    }
    for (const std::string& l : nmeagen::MakeDrive(route, o)) *out << l << "\r\n";
    return out->good() ? 0 : 1;
}

// The log is read and planned before any terminal is opened, so an unusable log never prints a
// terminal path. With --loop it returns only on an error.
int Replay(int argc, char** argv) {
    if (argc < 1) {
        Usage();
        return 2;
    }
    std::string logPath = argv[0], device;
    double factor = 1.0;
    bool loop = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option without its value fails the i + 1 test and falls through to the usage message.
        if (a == "--device" && i + 1 < argc) device = argv[++i];
        else if (a == "--speed" && i + 1 < argc) factor = std::atof(argv[++i]);
        else if (a == "--loop") loop = true;
        else {
            Usage();
            return 2;
        }
    }
    // atof gives 0 for text that is no number; such a factor, or a negative one, becomes real
    // pace. The time conversion below divides by it.
    if (factor <= 0) factor = 1.0;
    std::ifstream in(logPath, std::ios::binary);
    if (!in) {
        std::perror(logPath.c_str());
        return 1;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // The plan puts "\r\n" after each line itself, so a '\r' left here would be sent twice.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    const std::vector<nmeagen::ReplaySecond> plan = nmeagen::PlanReplay(lines);
    if (plan.empty()) {
        std::fprintf(stderr, "nmea replay: no sentences in %s\n", logPath.c_str());
        return 1;
    }
    // One pass lasts to the end of its last second.
    const int64_t passMs = plan.back().atMs + 1000;
    int fd;
    if (!device.empty()) {
        // O_NOCTTY keeps the device from becoming this process's controlling terminal. Unlike the
        // pseudo-terminal below, it is left in blocking mode, so a full device makes write wait.
        fd = open(device.c_str(), O_WRONLY | O_NOCTTY);
        if (fd < 0) {
            std::perror(device.c_str());
            return 1;
        }
    } else {
        fd = posix_openpt(O_RDWR | O_NOCTTY);
        // The other side can be opened only after both grantpt and unlockpt have succeeded, so
        // they come before the path is printed.
        if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
            std::perror("pseudo-terminal");
            return 1;
        }
        // Never wait for a reader: a second nobody takes is dropped.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        const char* name = ptsname(fd);
        std::printf("%s\n", name ? name : "?");
        // Into a pipe stdout is buffered, and a script waiting for the path would not get it while
        // the replay runs.
        std::fflush(stdout);
    }
    // Every second at its own time from the start of its pass, never from
    // the one before: slow writes do not add up, and a gap stays a gap.
    auto at = [factor](int64_t ms) { return std::chrono::microseconds(int64_t(double(ms) * 1000.0 / factor)); };
    // The steady clock does not jump when the system time is set.
    auto passStart = std::chrono::steady_clock::now();
    do {
        for (const nmeagen::ReplaySecond& sec : plan) {
            // At factor 10 a second at 7000 ms is sent 700 ms after the pass began. If that moment
            // has passed, the call returns at once and the replay catches up.
            std::this_thread::sleep_until(passStart + at(sec.atMs));
            const char* p = sec.text.data();
            size_t left = sec.text.size();
            while (left > 0) {
                // write may take only part of the text; p and left then move on by what was taken,
                // and the loop sends the rest. When a second is dropped, the part already taken
                // stays sent.
                ssize_t w = write(fd, p, left);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    // Nobody listens on the terminal yet: drop this second, as
                    // a receiver with no one attached does.
                    if (errno == EAGAIN || errno == EIO) break;
                    std::perror("write");
                    return 1;
                }
                p += w;
                left -= size_t(w);
            }
        }
        // The last second lasts too, before the next pass or the close.
        passStart += at(passMs);
        // The next pass is counted from this planned moment, not from when the sleep woke, so
        // lateness does not build up over many loops. A 9000 ms pass at factor 10 always adds 900
        // ms.
        std::this_thread::sleep_until(passStart);
    } while (loop);
    close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage();
        return 2;
    }
    std::string cmd = argv[1];
    // The program name and the command are cut off, so argv[0] in the handlers is the first
    // argument after the command.
    if (cmd == "make") return Make(argc - 2, argv + 2);
    if (cmd == "replay") return Replay(argc - 2, argv + 2);
    Usage();
    return 2;
}
