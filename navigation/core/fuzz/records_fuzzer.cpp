// The fixed-record user files as the program reads them, from memory: the
// first byte chooses "CarInfo.dat" (the car position the matcher loads),
// "Home.dat", "HisDest.dat" or "PathDest.dat" (place records, read whole
// record by whole record, their names shown) or "BestPath.trk" (the trip
// record, the start of the file).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MapMatcher.h"
#include "PlaceRecord.h"
#include "kernel/ce_read.h"

namespace {

const std::string& Folder() {
    static std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / ("fuzz_records_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(d);
        for (const char* f : {"CarInfo.dat", "Home.dat", "HisDest.dat", "PathDest.dat", "BestPath.trk"})
            std::ofstream(d + "/" + f, std::ios::binary) << std::string(24, '\0');
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kFiles[] = {"CarInfo.dat", "Home.dat", "HisDest.dat", "PathDest.dat", "BestPath.trk"};
    const std::string path = Folder() + "/" + kFiles[data[0] % 5];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    ce::SetMemoryFile(path, bytes);
    if (data[0] % 5 == 0) {
        CMapMatcher m(nullptr, path);
        CarPositionRecord rec{};
        if (m.LoadCarInfo(rec)) {
            // What the start-up does with it: the first fix is matched from there.
            GpsFixRecord fix{};
            fix.rmcSeen = fix.ggaSeen = fix.valid = 1;
            fix.satsUsed = 8;
            fix.x = rec.gpsX;
            fix.y = rec.gpsY;
            fix.course = float(rec.heading);
            m.MatchGpsFix(fix, rec);
        }
    } else if (data[0] % 5 == 4) {
        // The start-up takes the trip record raw from the start of the file.
        std::string whole;
        uint8_t trip[4480] = {};
        if (ce::ReadHostFile(path, whole) == ce::ReadResult::kRead)
            std::memcpy(trip, whole.data(), std::min(whole.size(), sizeof trip));
    } else {
        std::string whole;
        if (ce::ReadHostFile(path, whole) == ce::ReadResult::kRead) {
            for (size_t off = 0; off + PlaceRecord::kFileSize <= whole.size(); off += PlaceRecord::kFileSize) {
                PlaceRecord r;
                r.Load(reinterpret_cast<const uint8_t*>(whole.data() + off));
                Big5ToString(r.name, sizeof r.name);
                (void)r.IsSet();
            }
        }
    }
    ce::SetMemoryFile(path, std::string(24, '\0'));
    return 0;
}
