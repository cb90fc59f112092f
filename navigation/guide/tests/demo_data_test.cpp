// The guidance data of the demo set in the device tree: the branch tables
// name real junctions of its freeways, each road-branch text names a
// junction picture of "BunkiData", and the speed cameras lie on its roads.
#include <gtest/gtest.h>

#include <filesystem>

#include "MapData.h"
#include "MapDataNetwork.h"
#include "NaviGuide.h"
#include "kernel/ce_path.h"

namespace {

// The members follow the order of the record in the file, which the braces in Records rely on.
struct Record {
    int a, la, b, lb;
    std::string text;
};

// Reads the records directly, without CBranchTable and without looking at the header's counts. A
// missing or short file gives an empty list, which the minimum counts in the test then catch.
std::vector<Record> Records(const std::string& file, size_t size, size_t textSize) {
    std::vector<uint8_t> d;
    std::vector<Record> out;
    if (!navmap::ReadWholeFile(CString(ce::DevicePath(file)), d) || d.size() < CBranchTable::kHeaderSize) return out;
    // A remainder shorter than one record is passed over.
    for (size_t off = CBranchTable::kHeaderSize; off + size <= d.size(); off += size) {
        const uint8_t* p = d.data() + off;
        // The text may fill its field without a zero; strnlen then stops at textSize.
        const char* t = reinterpret_cast<const char*>(p + 16);
        out.push_back({navmap::RdI32(p), navmap::RdI32(p + 4), navmap::RdI32(p + 8), navmap::RdI32(p + 12),
                       std::string(t, strnlen(t, textSize))});
    }
    return out;
}

}  // namespace

TEST(DemoGuidanceData, BranchRecordsMeetAtTheirJunctionsAndNamePictures) {
    const std::string dir = GUIDE_DEVICE_DIR;
    CString folder(ce::DevicePath(dir));
    navmap::SetAppFolder(folder);
    CMapData data;
    ASSERT_TRUE(data.Open());
    CMapDataNetwork net(&data);
    auto road = Records(dir + "/RoadBranch.dat", 36, 20);
    // Of the 128 bytes, 16 go to the two links and the last 4 to the code, which leaves 108 for
    // the text.
    auto freeway = Records(dir + "/FreeWayBranch.dat", 128, 108);
    // Without these minimums an empty list would skip its loop and pass.
    EXPECT_GE(road.size(), 6u);
    EXPECT_GE(freeway.size(), 20u);
    CBranchTable table;
    ASSERT_TRUE(table.Load(folder + u"\\FreeWayBranch.dat", 128));
    for (const Record& r : freeway) {
        // The carriageway runs from its first point to its last; the exit starts where it ends.
        POINT end = net.GetNodePosition(r.a, r.la, 1), start = net.GetNodePosition(r.b, r.lb, 0);
        EXPECT_EQ(end.x, start.x);
        EXPECT_EQ(end.y, start.y);
        EXPECT_EQ(net.GetRoadClass(r.a, r.la), 1);
        EXPECT_EQ(net.GetLinkForm(r.b, r.lb), 2);
        char text[100];
        // Starts at a value the check below refuses, so a Find that leaves it untouched fails.
        int code = -1;
        ASSERT_TRUE(table.Find(r.a, r.la, r.b, r.lb, text, sizeof text, &code));
        EXPECT_EQ(code, 2);
    }
    for (const Record& r : road) {
        CString path;
        // Asserted rather than expected, because the next check uses path.
        ASSERT_TRUE(JunctionPicturePath(folder, r.text.c_str(), 20, path)) << r.text;
        EXPECT_TRUE(std::filesystem::exists(navmap::HostPath(path))) << r.text;
    }
}

TEST(DemoGuidanceData, SpeedCamerasLieOnRoads) {
    const std::string dir = GUIDE_DEVICE_DIR;
    navmap::SetAppFolder(CString(ce::DevicePath(dir)));
    CMapData data;
    ASSERT_TRUE(data.Open());
    CMapDataNetwork net(&data);
    CRoadSnapper snapper(&net);
    int cameras = 0;
    for (int cell = 0; cell < data.GetCellCount(); ++cell)
        for (int k = 0; k < data.GetCameraCount(cell); ++k) {
            SpeedCamera c = data.GetCamera(cell, k);
            int d = 0;
            RoadSnapResult s = snapper.FindNearestRoad(POINT{c.x, c.y}, d);
            EXPECT_GE(s.cell, 0);
            // The snapper returns the distance in d; a camera may lie at most 1 unit off its road.
            EXPECT_LE(d, 1) << "camera " << cell << "/" << k;
            ++cameras;
        }
    // With no cameras in the data the loops would check nothing and pass.
    EXPECT_GT(cameras, 20);
}
