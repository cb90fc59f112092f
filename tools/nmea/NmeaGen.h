// Makes NMEA logs of a drive: one RMC, GGA, GSA and GSV group a second
// along a polyline, with optional position noise, drop-outs, void fixes and
// damaged lines, every checksum right unless damaged on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nmeagen {

struct Point { double lon, lat; };  // degrees

struct Options {
    double speedKmh = 40.0;
    double noiseMeters = 0.0;    // standard deviation of the position noise
    double dropoutRate = 0.0;    // share of seconds with no output at all
    double voidRate = 0.0;       // share of seconds with a void RMC and no GGA fix
    double damageRate = 0.0;     // share of lines with a flipped character
    uint32_t seed = 1;
    int startTime = 10000;       // hhmmss UTC of the first second
    int date = 10125;            // ddmmyy
    int satellites = 8;
};

std::string WithChecksum(const std::string& body);  // "$" body "*" hh
// ddmm.mmmm / dddmm.mmmm
std::string FormatLat(double lat);
std::string FormatLon(double lon);

// One line per element, without line ends.
std::vector<std::string> MakeDrive(const std::vector<Point>& route, const Options& opt);

// The road of the demo drive when no map route is given: through the city
// from the station to the river, in map units of 1/100,000 degree.
std::vector<Point> DemoRoute();

// A log played back at its own pace: the lines of each second of the log,
// to be written at atMs after the first second. The seconds are told by the
// times of the RMC and GGA sentences with a right checksum, so a second the
// log lacks (a drop-out) is silence of that length on the line; a second
// without a time that can be trusted starts at its RMC, a second after the
// one before. A day's end counts on; a time that goes back (logs put one
// after another) goes on a second later.
struct ReplaySecond {
    int64_t atMs;
    std::string text;  // its lines, each ending in CR LF
};
std::vector<ReplaySecond> PlanReplay(const std::vector<std::string>& lines);
// The time of a sentence in ms of the day: an RMC or GGA with a right
// checksum and a well-formed hhmmss[.s...]; -1 for any other line.
int64_t SentenceTimeMs(const std::string& line);

// Map units (1/100,000 degree) to degrees.
inline Point FromMap(int x, int y) { return {x / 100000.0, y / 100000.0}; }

}  // namespace nmeagen
