/*
 * Turns a polyline into timed NMEA sentences, and turns such sentences back into a playback
 * schedule. MakeDrive walks the route one second at a time, formats position and clock through the
 * small helpers, and passes each sentence body through WithChecksum before it may damage the
 * result. PlanReplay works from text alone: it asks SentenceTimeMs for the time of each line,
 * gathers lines into groups, then places the groups on a timeline. The functions share no state,
 * so each can be called by itself.
 */
#include "NmeaGen.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace nmeagen {

std::string WithChecksum(const std::string& body) {
    unsigned x = 0;
    // The XOR covers the body alone; the "$" and "*" added below stay outside it, as
    // SentenceTimeMs expects when it checks a line.
    for (char c : body) x ^= uint8_t(c);
    char t[4];
    std::snprintf(t, sizeof t, "%02X", x & 0xFF);
    return "$" + body + "*" + t;
}

static std::string FormatAngle(double v, int degDigits) {
    double a = std::fabs(v);
    int d = int(a);
    double m = (a - d) * 60.0;
    // Minutes from 59.99995 up would print as 60.0000 at four decimals, so they carry into the
    // next degree. An ordinary value such as 25.0478 gives d = 25, m = 2.868 and the text
    // 2502.8680.
    if (m >= 59.99995) {
        ++d;
        m = 0;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d%07.4f", degDigits, d, m);
    return buf;
}
std::string FormatLat(double lat) { return FormatAngle(lat, 2); }
std::string FormatLon(double lon) { return FormatAngle(lon, 3); }

static int AddSeconds(int hhmmss, int s) {
    // Goes through seconds of the day because hhmmss is not a plain number: 235959 plus 2 is
    // 86401, which wraps to 1 and comes back as 000001.
    int t = (hhmmss / 10000) * 3600 + (hhmmss / 100 % 100) * 60 + hhmmss % 100 + s;
    t %= 86400;
    return (t / 3600) * 10000 + (t / 60 % 60) * 100 + t % 60;
}

std::vector<std::string> MakeDrive(const std::vector<Point>& route, const Options& o) {
    std::vector<std::string> out;
    if (route.size() < 2) return out;
    // One generator feeds noise, drop-outs, voids and damage in turn, so adding, removing or
    // reordering a draw changes the rest of the log for the same seed.
    std::mt19937 rng(o.seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> n(0.0, 1.0);
    const double mPerDegLat = 110574.0;
    double step = o.speedKmh / 3.6;  // metres a second
    size_t seg = 0;
    double along = 0.0;  // metres into the segment
    int second = 0;
    auto segLen = [&](size_t i, double& course) {
        double lat0 = route[i].lat * M_PI / 180;
        double dx = (route[i + 1].lon - route[i].lon) * mPerDegLat * std::cos(lat0);
        double dy = (route[i + 1].lat - route[i].lat) * mPerDegLat;
        // atan2 counts anticlockwise from east, a course clockwise from north. East gives 450 - 0,
        // so 90; north gives 450 - 90, so 0. Starting from 450 keeps the value positive before
        // fmod.
        course = std::fmod(450.0 - std::atan2(dy, dx) * 180 / M_PI, 360.0);
        return std::hypot(dx, dy);
    };
    const int prns[12] = {2, 5, 6, 9, 12, 14, 17, 19, 22, 24, 25, 29};
    for (;;) {
        double course;
        double len = segLen(seg, course);
        // Two equal route points make a segment of length 0, which must not be divided by.
        double t = len > 0 ? along / len : 0;
        Point p{route[seg].lon + (route[seg + 1].lon - route[seg].lon) * t,
                route[seg].lat + (route[seg + 1].lat - route[seg].lat) * t};
        if (o.noiseMeters > 0) {
            p.lat += n(rng) * o.noiseMeters / mPerDegLat;
            p.lon += n(rng) * o.noiseMeters / (mPerDegLat * std::cos(p.lat * M_PI / 180));
        }
        int time = AddSeconds(o.startTime, second);
        bool drop = u(rng) < o.dropoutRate;
        // Drawn only for seconds that are not dropped, so voidRate is a share of the seconds that
        // give output.
        bool isVoid = !drop && u(rng) < o.voidRate;
        if (!drop) {
            char buf[160];
            std::vector<std::string> lines;
            double knots = o.speedKmh / 1.852;
            if (isVoid) {
                std::snprintf(buf, sizeof buf, "GPRMC,%06d.00,V,,,,,,,%06d,,,N", time, o.date);
                lines.push_back(WithChecksum(buf));
                std::snprintf(buf, sizeof buf, "GPGGA,%06d.00,,,,,0,00,99.9,,,,,,", time);
                lines.push_back(WithChecksum(buf));
            } else {
                std::snprintf(buf, sizeof buf, "GPRMC,%06d.00,A,%s,N,%s,E,%.1f,%.1f,%06d,,,A", time,
                              FormatLat(p.lat).c_str(), FormatLon(p.lon).c_str(), knots, course, o.date);
                lines.push_back(WithChecksum(buf));
                std::snprintf(buf, sizeof buf, "GPGGA,%06d.00,%s,N,%s,E,1,%02d,1.0,35.0,M,17.0,M,,", time,
                              FormatLat(p.lat).c_str(), FormatLon(p.lon).c_str(), o.satellites);
                lines.push_back(WithChecksum(buf));
            }
            std::string gsa = "GPGSA,A,3";
            for (int i = 0; i < 12; ++i) {
                char prn[8];
                std::snprintf(prn, sizeof prn, ",%02d", prns[i]);
                // GSA has twelve satellite slots; unused ones stay as bare commas so that the
                // fields after them keep their places.
                gsa += i < o.satellites ? prn : ",";
            }
            gsa += ",1.8,1.0,1.5";
            lines.push_back(WithChecksum(gsa));
            for (int m = 1; m <= 3; ++m) {
                std::string g = "GPGSV,3," + std::to_string(m) + ",12";
                for (int k = 0; k < 4; ++k) {
                    int i = (m - 1) * 4 + k;
                    std::snprintf(buf, sizeof buf, ",%02d,%02d,%03d,%02d", prns[i], 10 + (i * 7) % 70, (i * 37) % 360,
                                  i < o.satellites ? 30 + i % 15 : 0);
                    g += buf;
                }
                lines.push_back(WithChecksum(g));
            }
            for (std::string& l : lines) {
                if (o.damageRate > 0 && u(rng) < o.damageRate && l.size() > 8) {
                    // The index runs from 1 to size - 4, the last character of the body, so "$",
                    // "*" and the checksum digits stay intact. Changing a single body character
                    // always breaks the XOR.
                    size_t at = 1 + size_t(u(rng) * double(l.size() - 4));
                    l[at] = l[at] == '7' ? '3' : '7';
                }
                out.push_back(l);
            }
        }
        ++second;
        along += step;
        // A loop, since one step may pass several short segments; the remainder carries over so
        // that speed holds round corners. The log ends once the last segment is used up, without a
        // sentence for the end point itself.
        while (along >= len) {
            along -= len;
            if (++seg + 1 >= route.size()) return out;
            len = segLen(seg, course);
        }
    }
}

int64_t SentenceTimeMs(const std::string& line) {
    // "$GPRMC,hhmmss..." or "$GPGGA,..." with its checksum right.
    if (line.size() < 7 || line[0] != '$') return -1;
    // Comparing from index 3 accepts any two-character talker before the sentence type.
    if (line.compare(3, 4, "RMC,") != 0 && line.compare(3, 4, "GGA,") != 0) return -1;
    size_t star = line.rfind('*');
    if (star == std::string::npos || star + 3 > line.size()) return -1;
    unsigned x = 0;
    for (size_t i = 1; i < star; ++i) x ^= uint8_t(line[i]);
    unsigned want = 0;
    for (size_t i = star + 1; i < star + 3; ++i) {
        char c = line[i];
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) return -1;
        want = want * 16 + unsigned(v);
    }
    if (want != (x & 0xFF)) return -1;
    // The size check above keeps this within the string, and a line that ends early meets the
    // terminating zero, which fails the digit test.
    const char* t = line.c_str() + 7;
    for (int i = 0; i < 6; ++i)
        if (t[i] < '0' || t[i] > '9') return -1;
    int hh = (t[0] - '0') * 10 + (t[1] - '0'), mm = (t[2] - '0') * 10 + (t[3] - '0'), ss = (t[4] - '0') * 10 + (t[5] - '0');
    if (hh > 23 || mm > 59 || ss > 60) return -1;
    int64_t ms = (int64_t(hh) * 3600 + mm * 60 + ss) * 1000;
    if (t[6] == '.') {
        // Digits past milliseconds are dropped: ".25" adds 200 + 50, and a fourth digit finds
        // scale at 0.
        int64_t scale = 100;
        for (const char* f = t + 7; *f >= '0' && *f <= '9' && scale > 0; ++f, scale /= 10) ms += (*f - '0') * scale;
    }
    return ms;
}

std::vector<ReplaySecond> PlanReplay(const std::vector<std::string>& lines) {
    constexpr int64_t kDay = 86400000, kSecond = 1000;
    struct Group {
        int64_t time = -1;  // ms of the day, -1 none trusted
        bool hasRmc = false;
        std::string text;
    };
    std::vector<Group> groups;
    for (const std::string& l : lines) {
        if (l.empty() || l[0] == '#') continue;
        const int64_t t = SentenceTimeMs(l);
        const bool rmc = l.size() > 6 && l.compare(3, 3, "RMC") == 0;
        bool fresh = groups.empty();
        if (!fresh && t >= 0 && groups.back().time >= 0 && t != groups.back().time) fresh = true;
        // An RMC without a usable time still opens a group if the current one has its RMC; a GGA
        // that follows can then supply the time.
        if (!fresh && t < 0 && rmc && groups.back().hasRmc) fresh = true;
        if (fresh) groups.emplace_back();
        Group& g = groups.back();
        if (t >= 0 && g.time < 0) g.time = t;
        g.hasRmc = g.hasRmc || rmc;
        g.text += l + "\r\n";
    }
    std::vector<ReplaySecond> out;
    int64_t at = 0, anchorAt = 0, anchorTime = -1;
    for (size_t i = 0; i < groups.size(); ++i) {
        const Group& g = groups[i];
        if (i > 0) {
            int64_t next = at + kSecond;
            if (g.time >= 0 && anchorTime >= 0) {
                // Measured from the last timed group, not the previous one, so untimed groups
                // between them add no drift.
                int64_t d = g.time - anchorTime;
                // From 23:59:59 to 00:00:01, d is -86398000 and becomes 2000.
                if (d < -kDay / 2) d += kDay;  // past midnight
                // Otherwise the default of one second stands, which keeps atMs strictly rising.
                if (anchorAt + d > at) next = anchorAt + d;
            }
            at = next;
        }
        if (g.time >= 0) {
            anchorAt = at;
            anchorTime = g.time;
        }
        out.push_back({at, g.text});
    }
    return out;
}

std::vector<Point> DemoRoute() {
    return {FromMap(12151700, 2504780), FromMap(12151700, 2505600), FromMap(12153000, 2505600),
            FromMap(12153000, 2504200), FromMap(12155500, 2504200), FromMap(12155500, 2503000)};
}

}  // namespace nmeagen
