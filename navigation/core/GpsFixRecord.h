// The one shape in which a GPS fix travels through the program: published by
// the receiver, read as copies by the matcher, the hold filter, guidance and
// the status screens, and made up by simulation and the manual car position.
#pragma once

#include <cstdint>

constexpr int GPS_USED_PRNS = 12;
constexpr int GPS_SAT_SLOTS = 36;   // GSV messages 1..9, four satellites each
constexpr int GPS_SAT_RESET = 12;   // entries a reset puts back to -1

struct GpsFixRecord {
    uint8_t rmcSeen;
    uint8_t ggaSeen;
    uint8_t gsvComplete;
    uint8_t propSeen;
    uint8_t gsaSeen;
    uint8_t propFlagA;
    uint8_t propFlagB;
    int32_t propValues[5];
    int32_t x;        // RMC position, 1/100,000 degree
    int32_t y;
    int32_t date;     // ddmmyy
    int32_t time;     // hhmmss UTC
    uint8_t valid;
    float speed;      // knots
    float course;     // degrees
    int32_t ggaX;
    int32_t ggaY;
    float altitude;
    int32_t satsUsed;
    int32_t ggaTime;
    int32_t quality;
    int16_t prnUsed[GPS_USED_PRNS];
    int16_t satsInView;
    int16_t satPrn[GPS_SAT_SLOTS];
    int16_t satElevation[GPS_SAT_SLOTS];
    int16_t satAzimuth[GPS_SAT_SLOTS];
    int16_t satSnr[GPS_SAT_SLOTS];
};

// Speed over ground in km/h as the whole program rounds it.
inline int GpsSpeedKmh(float knots) { return static_cast<int>(static_cast<double>(knots) * 1.852); }
inline int GpsSpeedKmh(const GpsFixRecord& fix) { return GpsSpeedKmh(fix.speed); }
