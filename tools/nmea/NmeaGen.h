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

// Map units (1/100,000 degree) to degrees.
inline Point FromMap(int x, int y) { return {x / 100000.0, y / 100000.0}; }

}  // namespace nmeagen
