// Any byte stream through the line cutter and every NMEA parser.
#include <cstddef>
#include <cstdint>

#include "GpsReceiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CGpsReceiver rx(nullptr, GpsSettings{});
    for (size_t i = 0; i < size; ++i) rx.FeedByte(data[i]);
    rx.FeedByte('\n');
    // The parsers directly, on the whole input as one sentence.
    WCHAR w[1024];
    size_t n = size < 1023 ? size : 1023;
    for (size_t i = 0; i < n; ++i) w[i] = WCHAR(data[i]);
    w[n] = 0;
    rx.ParseGGA(w);
    rx.ParseRMC(w);
    rx.ParseGSA(w);
    rx.ParseGSV(w);
    rx.ParseProprietary(w);
    // What the matcher and the screen make of a fix: whole km/h and degrees.
    const GpsFixRecord& fix = rx.WorkingFix();
    (void)GpsSpeedKmh(fix);
    (void)int(fix.course);
    return 0;
}
