// What a driver waits for on the search screens, on the map maker's large
// set (the whole island at street density): each dialog opened to its first
// page, against a plain dialog that paints its background; every page flip
// through the longest road list (and a town's list with stroke labels), as a
// share of the 13 ms tick; the road list of a whole county, against a plain
// read of the files it comes from; a house number search, against a plain
// scan of the county's address files.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "AddressDB.h"
#include "AddressSearchDlg.h"
#include "CrossRoadDlg.h"
#include "DrawSurface.h"
#include "LatLonDlg.h"
#include "MapData.h"
#include "MapScreen.h"
#include "NaviState.h"
#include "PoiClassDlg.h"
#include "PoiSearchDlg.h"
#include "ZoneSearch.h"
#include "base/ce_text.h"
#include "skinpack.h"
#include "testing/ce_testing.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The large set, made by the map maker when missing or older than it.
const std::string& LargeDir() {
    static const std::string dir = [] {
        std::string d = SEARCH_BENCH_LARGE_DIR;
        struct stat st {}, maker {};
        if (::stat((d + "/MapData.dat").c_str(), &st) != 0 ||
            (::stat(SEARCH_BENCH_MAPMAKER, &maker) == 0 && maker.st_mtime > st.st_mtime)) {
            ::mkdir(d.c_str(), 0755);
            pid_t pid = ::fork();
            if (pid == 0) {
                const char* argv[] = {SEARCH_BENCH_MAPMAKER, "large", d.c_str(), nullptr};
                ::execv(SEARCH_BENCH_MAPMAKER, const_cast<char* const*>(argv));
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        return d;
    }();
    return dir;
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The map screen over the large set, once for the process.
struct World {
    CDxDraw dx;
    CMapData data;
    bool opened = false;
    World() {
        std::string dev = LargeDir();
        for (char& c : dev)
            if (c == '/') c = '\\';
        navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
        SetDxDraw(&dx);
        opened = data.Open();
        g_pMapScreen = new CMapScreen(nullptr, GetAppFolder(), &data);
    }
    CZoneSearch* Zone() { return search::ZoneSearch(); }
};

World& TheWorld() {
    static World w;
    return w;
}

// A dialog with nothing but its background: what any full-screen dialog
// costs to come up.
const CE_DLGTEMPLATE kPlain = {9999, u"", WS_POPUP, 0, 0, 480, 234, nullptr, 0, 0};
class PlainDlg : public CDialog {
public:
    PlainDlg() : CDialog(&kPlain) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        MoveWindow(0, 0, 480, 234, FALSE);
        return TRUE;
    }
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnPaint() override {
        CPaintDC dc(this);
        CReBitmap b;
        b.Initial(GetDxDraw()->GetDraw());
        if (b.LoadBmp(GetInstanceRes(), u"IDB_BACKGROUND")) b.MaskBitBlt(0, 0, 0x808000);
        RECT all{0, 0, 480, 234};
        GetDxDraw()->Flip(&all, 0, 0);
    }
    BOOL PreTranslateMessage(MSG* m) override {
        if (m->message == WM_KEYDOWN) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        return CDialog::PreTranslateMessage(m);
    }
};

// Opens a dialog on a UI thread of its own until its first page is on the
// screen, and closes it with the menu key; the time of the opening only.
template <class Open>
double OpenOnce(ce::testing::Ui& ui, Open open) {
    const auto t0 = Clock::now();
    ui.Start(open);
    const double ms = Ms(t0, Clock::now());
    ui.Advance(50);
    ui.Key(VK_F9);
    ui.Join();
    return ms;
}

void BM_OpenDialog(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.opened) return state.SkipWithError("the large set does not open");
    ce::testing::Ui ui;
    const int which = int(state.range(0));
    auto dialog = [which] {
        switch (which) {
            case 0: { CAddressSearchDlg d; d.ShowModal(1, 1); break; }
            case 1: { CCrossRoadDlg d; d.ShowModal(2, 1); break; }
            case 2: { CPoiSearchDlg d; d.ShowModal(2, 1); break; }
            case 3: { CPoiClassDlg d; d.ShowModal(); break; }
            default: { CLatLonDlg d; d.DoModal(); break; }
        }
    };
    double ours = 0, plain = 0;
    int n = 0;
    for (auto _ : state) {
        const double ms = OpenOnce(ui, dialog);
        state.SetIterationTime(ms / 1000);
        ours += ms;
        plain += OpenOnce(ui, [] { PlainDlg d; d.DoModal(); });
        ++n;
    }
    static const char* const names[] = {"address", "crossroads", "county and class", "nearby", "coordinates"};
    state.SetLabel(names[which]);
    state.counters["plain_ms"] = plain / n;
    state.counters["vs_plain"] = ours / plain;
}
BENCHMARK(BM_OpenDialog)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond);

// The town whose address road list is the longest of the set: (county, its
// index on the township grid).
std::pair<int, int> LongestTown(World& w, int* roads) {
    CNaviState* state = GetNaviState();
    std::pair<int, int> best{0, 0};
    *roads = 0;
    for (int county = 0; county < search::kCountyCount; ++county) {
        int n = 0;
        const TerritoryTown* towns = w.Zone()->GetCountyTowns(county + 1, n);
        for (int t = 0; towns && t < n; ++t) {
            int count = 0;
            state->m_AddressSearchActive = 1;
            w.Zone()->ListTownRoads(county + 1, towns[t].code, count);
            state->m_AddressSearchActive = 0;
            if (count > *roads) {
                *roads = count;
                best = {county, t + (search::IsCity(county) ? 1 : 0)};
            }
        }
    }
    return best;
}

// Times each page flip from the key to the end of its paint.
template <class Dlg>
class Timed : public Dlg {
public:
    BOOL PreTranslateMessage(MSG* m) override {
        if (m->message == WM_KEYDOWN) keyAt = Clock::now();
        return Dlg::PreTranslateMessage(m);
    }
    void OnPaint() override {
        Dlg::OnPaint();
        lastFlipMs = Ms(keyAt, Clock::now());
    }
    Clock::time_point keyAt = Clock::now();
    std::atomic<double> lastFlipMs{0};
};

// Opens the dialog, walks to its road list with `path` (keys), then pages
// to the end and back for as long as the benchmark runs.
template <class Dlg>
void PageThrough(benchmark::State& state, const std::vector<BYTE>& path, int roads) {
    ce::testing::Ui ui;
    std::atomic<Timed<Dlg>*> dlg{nullptr};
    ui.Start([&] {
        Timed<Dlg> d;
        dlg = &d;
        d.ShowModal(2, 1);
        dlg = nullptr;
    });
    auto key = [&](BYTE vk) {
        ui.Advance(50);
        ui.Key(vk);
    };
    for (BYTE k : path) key(k);
    if (dlg.load()->GetPage() != PAGE_ROADS) {
        key(VK_F9);
        ui.Join();
        return state.SkipWithError("no road list");
    }
    const int pages = (roads + 3) / 4;
    BYTE direction = VK_F14;
    double worst = 0, total = 0;
    int flips = 0;
    for (auto _ : state) {
        const int before = dlg.load()->GetPageNumber(PAGE_ROADS);
        if ((direction == VK_F14 && before == pages) || (direction == VK_F10 && before == 1))
            direction = direction == VK_F14 ? VK_F10 : VK_F14;
        key(direction);
        const double ms = dlg.load()->lastFlipMs;
        state.SetIterationTime(ms / 1000);
        worst = std::max(worst, ms);
        total += ms;
        ++flips;
    }
    key(VK_F9);
    ui.Join();
    state.counters["roads"] = roads;
    state.counters["of_13ms"] = flips ? total / flips / 13.0 : 0;
    state.counters["worst_of_13ms"] = worst / 13.0;
}

// The county whose whole road list (the crossroads listing) is the longest.
int LongestCounty(World& w, int* roads) {
    GetNaviState()->m_CrossRoadSearchActive = 1;
    int best = 1;
    *roads = 0;
    for (int county = 1; county <= search::kCountyCount; ++county) {
        int count = 0;
        w.Zone()->ListTownRoads(county, -1, count);
        if (count > *roads) {
            *roads = count;
            best = county;
        }
    }
    GetNaviState()->m_CrossRoadSearchActive = 0;
    return best;
}

// The longest road list of the set: a whole county's, on the crossroads
// search's road page.
void BM_PageFlipLongestRoadList(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.opened) return state.SkipWithError("the large set does not open");
    int roads = 0;
    const int county = LongestCounty(w, &roads);
    std::vector<BYTE> path(size_t(county - 1), VK_RIGHT);
    path.insert(path.end(), {VK_RETURN, VK_RETURN, VK_RETURN});  // the county, 全 部, 全部
    PageThrough<CCrossRoadDlg>(state, path, roads);
}
BENCHMARK(BM_PageFlipLongestRoadList)->UseManualTime()->Unit(benchmark::kMillisecond);

// The longest road list of one town on the address search's road page,
// whose rows carry stroke labels and shortened names.
void BM_PageFlipAddressRoadList(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.opened) return state.SkipWithError("the large set does not open");
    int roads = 0;
    const auto [county, town] = LongestTown(w, &roads);
    std::vector<BYTE> path(size_t(county), VK_RIGHT);
    path.push_back(VK_RETURN);
    path.insert(path.end(), size_t(town), VK_RIGHT);
    path.push_back(VK_RETURN);
    PageThrough<CAddressSearchDlg>(state, path, roads);
}
BENCHMARK(BM_PageFlipAddressRoadList)->UseManualTime()->Unit(benchmark::kMillisecond);

// A plain read of the files a road listing comes from, every byte touched.
double PlainScan(const std::vector<std::string>& files) {
    const auto t0 = Clock::now();
    unsigned sum = 0;
    for (const auto& f : files) {
        const std::string bytes = ReadAll(LargeDir() + "/" + f);
        for (unsigned char c : bytes) sum += c;
    }
    benchmark::DoNotOptimize(sum);
    return Ms(t0, Clock::now());
}

void BM_RoadListWholeCounty(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.opened) return state.SkipWithError("the large set does not open");
    int roads = 0;
    const int county = LongestCounty(w, &roads);
    GetNaviState()->m_CrossRoadSearchActive = 1;
    double ours = 0, plain = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        int count = 0;
        benchmark::DoNotOptimize(w.Zone()->ListTownRoads(county, -1, count));
        const double ms = Ms(t0, Clock::now());
        state.SetIterationTime(ms / 1000);
        ours += ms;
        plain += PlainScan({"NaviData.dat", "RoadName.dat"});
        ++n;
    }
    GetNaviState()->m_CrossRoadSearchActive = 0;
    state.counters["roads"] = roads;
    state.counters["plain_ms"] = plain / n;
    state.counters["vs_plain"] = ours / plain;
}
BENCHMARK(BM_RoadListWholeCounty)->UseManualTime()->Unit(benchmark::kMillisecond);

// The plain way to find a house: read both files of the county and walk
// every index record and every house record of the road.
bool PlainHouseScan(const std::string& code, const std::string& roadB5, int number, int32_t* x) {
    const std::string index = ReadAll(LargeDir() + "/Address DB/Index_" + code + ".dat");
    const std::string houses = ReadAll(LargeDir() + "/Address DB/Address_" + code + ".dat");
    if (index.size() < 4) return false;
    uint32_t roads = 0;
    std::memcpy(&roads, index.data(), 4);
    for (uint32_t i = 0; i < roads && 4 + (i + 1) * 48 <= index.size(); ++i) {
        const char* r = index.data() + 4 + i * 48;
        if (std::strncmp(r + 8, roadB5.c_str(), 28) != 0) continue;
        int32_t count = 0, first = 0;
        std::memcpy(&count, r + 36, 4);
        std::memcpy(&first, r + 40, 4);
        for (int32_t k = first; k < first + count && 4 + size_t(k + 1) * 56 <= houses.size(); ++k) {
            const char* h = houses.data() + 4 + size_t(k) * 56;
            int32_t lane = 0, alley = 0, no = 0;
            uint32_t stored = 0;
            std::memcpy(&lane, h + 28, 4);
            std::memcpy(&alley, h + 32, 4);
            std::memcpy(&no, h + 36, 4);
            if (lane || alley || no != number) continue;
            std::memcpy(&stored, h + 40, 4);
            *x = int32_t(CAddressDB::RestoreCoord(stored, lane, alley, no, 0, 0));
            return true;
        }
    }
    return false;
}

void BM_HouseNumberSearch(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.opened) return state.SkipWithError("the large set does not open");
    // The road of 台北市 with the most houses, and a house in its middle.
    const std::string index = ReadAll(LargeDir() + "/Address DB/Index_tpec.dat");
    const std::string houses = ReadAll(LargeDir() + "/Address DB/Address_tpec.dat");
    if (index.size() < 52) return state.SkipWithError("no address files");
    uint32_t roads = 0;
    std::memcpy(&roads, index.data(), 4);
    size_t best = 0;
    int32_t bestCount = -1;
    for (uint32_t i = 0; i < roads && 4 + (i + 1) * 48 <= index.size(); ++i) {
        int32_t count = 0;
        std::memcpy(&count, index.data() + 4 + i * 48 + 36, 4);
        if (count > bestCount) {
            bestCount = count;
            best = i;
        }
    }
    const char* r = index.data() + 4 + best * 48;
    const std::string district = ce::ToUtf8(Big5ToString(r, 8).GetString());
    const std::string roadB5(r + 8, strnlen(r + 8, 28));
    const CString road = Big5ToString(roadB5.c_str());
    int32_t first = 0, number = 0;
    std::memcpy(&first, r + 40, 4);
    // the middle house of the road whose lane and alley are 0
    for (int32_t k = first + bestCount / 2; k >= first && !number; --k) {
        const char* h = houses.data() + 4 + size_t(k) * 56;
        int32_t lane = 0, alley = 0;
        std::memcpy(&lane, h + 28, 4);
        std::memcpy(&alley, h + 32, 4);
        if (!lane && !alley) std::memcpy(&number, h + 36, 4);
    }
    double ours = 0, plain = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        CAddressDB db;
        uint8_t result[16];
        const int found = db.FindAddress(u"台北市", CString(ce::FromUtf8(district).c_str()), road, 0, 0, number, result);
        const double ms = Ms(t0, Clock::now());
        if (found != 0) return state.SkipWithError("the house is not found");
        state.SetIterationTime(ms / 1000);
        ours += ms;
        const auto t1 = Clock::now();
        int32_t x = 0;
        if (!PlainHouseScan("tpec", roadB5, number, &x)) return state.SkipWithError("the plain scan misses the house");
        plain += Ms(t1, Clock::now());
        ++n;
    }
    state.counters["houses_of_road"] = bestCount;
    state.counters["plain_ms"] = plain / n;
    state.counters["vs_plain"] = ours / plain;
}
BENCHMARK(BM_HouseNumberSearch)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
