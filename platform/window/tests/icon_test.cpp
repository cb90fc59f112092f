// Icons: an icon resource read back picture by picture, damaged ones refused
// without a crash, LoadIcon's shared handle and its failures, and the icons a
// window keeps through WM_SETICON and answers to WM_GETICON, also as the
// class library's dialog sets them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "afx.h"
#include "icon_file.h"
#include "window/ce_icon.h"

namespace {

using ce::testing::IconFile;
using ce::testing::Picture;

// Writes v at byte offset at, lowest byte first, the order icon files use: 63 becomes 3F 00 00 00.
// There is no bounds check, so at + 3 must lie inside b.
void Patch32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

bool SameImages(const std::vector<ce::icon::Image>& a, const std::vector<ce::icon::Image>& b) {
    // Comparing the lengths first keeps b[i] in range below. Order counts too: the same pictures
    // in another order are not equal.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].width != b[i].width || a[i].height != b[i].height || a[i].argb != b[i].argb) return false;
    return true;
}

// The two pictures of a program icon, with alpha.
const std::vector<ce::icon::Image> kTwoSizes = {Picture(32, 32, 0x21, 0xFF), Picture(16, 16, 0x42, 0x80)};

TEST(IconDecode, GivesEveryPictureTopRowFirstWithItsAlpha) {
    std::vector<uint8_t> file = IconFile(kTwoSizes);
    std::vector<ce::icon::Image> got;
    ASSERT_TRUE(ce::icon::Decode(file.data(), file.size(), &got));
    EXPECT_TRUE(SameImages(got, kTwoSizes));
    // A non-square picture, and one of 256 (which the directory writes as 0).
    std::vector<ce::icon::Image> odd = {Picture(24, 8, 1, 0xFF), Picture(256, 256, 2, 0xFF)};
    file = IconFile(odd);
    // got still holds the two pictures of the first decode. The comparison after this passes only
    // if Decode replaces the list instead of adding to it.
    ASSERT_TRUE(ce::icon::Decode(file.data(), file.size(), &got));
    EXPECT_TRUE(SameImages(got, odd));
}

TEST(IconDecode, APictureWithoutAlphaIsClearWhereItsMaskSaysSo) {
    // The mask clears the left half; alpha 0 everywhere means "no alpha".
    std::vector<uint8_t> file = IconFile({Picture(20, 4, 7, 0)}, [](int x, int) { return x < 10; });
    std::vector<ce::icon::Image> got;
    ASSERT_TRUE(ce::icon::Decode(file.data(), file.size(), &got));
    ASSERT_EQ(got.size(), 1u);
    const auto& img = got[0];
    EXPECT_EQ(img.argb[0], 0u);                                  // (0, 0) clear
    // Pixels are stored row by row, so (x, y) sits at x + y * 20. Here 9 + 3 * 20 = 69 is the last
    // masked column of the bottom row, and the next check reads the first column outside the mask.
    EXPECT_EQ(img.argb[9 + 3 * 20], 0u);                         // (9, 3) clear
    // The expected value spells out the pixel: alpha FF supplied by the decoder, then 0A for x =
    // 10, 03 for y = 3 and 07 for the number given to Picture. A swapped axis or a flipped row
    // order would therefore show up in the value.
    EXPECT_EQ(img.argb[10 + 3 * 20], 0xFF0A0307u);               // (10, 3) opaque, its colour kept
    EXPECT_EQ(img.argb[19], 0xFF130007u);                        // (19, 0)
    // With alpha in any pixel the mask is not read.
    std::vector<ce::icon::Image> soft = {Picture(20, 4, 7, 0x40)};
    // The mask again marks columns 0 to 9, but every pixel has alpha 0x40, so the left half must
    // come back unchanged.
    file = IconFile(soft, [](int x, int) { return x < 10; });
    ASSERT_TRUE(ce::icon::Decode(file.data(), file.size(), &got));
    EXPECT_TRUE(SameImages(got, soft));
}

TEST(IconDecode, DamagedOrForeignBytesAreRefused) {
    // Offsets: the directory's count at 4, its entries at 6 and 22 (size at
    // +8, place at +12), the first picture's header at 38.
    const std::vector<uint8_t> good = IconFile(kTwoSizes);
    // Each damage alters one field of a valid file. The first picture is 32 x 32 and its header
    // stores twice the height, 64, to count the mask, hence the tries with 63 and -64. A count of
    // 200 needs 6 + 200 * 16 = 3206 bytes, which still fits in the file, so entries after the
    // second would be read out of picture data. An offset of 0xFFFFFFFF plus a 40-byte header
    // wraps to 39 in 32 bits, which looks like a place inside the file.
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    } cases[] = {
        {"a cursor file", [](std::vector<uint8_t>& b) { b[2] = 2; }},
        {"no pictures", [](std::vector<uint8_t>& b) { b[4] = 0; }},
        {"more pictures than entries", [](std::vector<uint8_t>& b) { b[4] = 200; }},
        {"picture past the end", [](std::vector<uint8_t>& b) { Patch32(b, 22 + 12, uint32_t(b.size())); }},
        {"size past the end", [](std::vector<uint8_t>& b) { Patch32(b, 22 + 8, 0xFFFFFFF0u); }},
        {"offset that wraps", [](std::vector<uint8_t>& b) { Patch32(b, 6 + 12, 0xFFFFFFFFu); }},
        {"entry names another width", [](std::vector<uint8_t>& b) { b[6] = 16; }},
        {"odd doubled height", [](std::vector<uint8_t>& b) { Patch32(b, 6 + 32 + 8, 63); }},
        {"negative height", [](std::vector<uint8_t>& b) { Patch32(b, 6 + 32 + 8, uint32_t(-64)); }},
        {"24-bit picture", [](std::vector<uint8_t>& b) { b[6 + 32 + 14] = 24; }},
        {"compressed picture", [](std::vector<uint8_t>& b) { Patch32(b, 6 + 32 + 16, 3); }},
        {"header longer than the picture", [](std::vector<uint8_t>& b) { Patch32(b, 6 + 32, 0x10000); }},
        {"size too small for the mask", [](std::vector<uint8_t>& b) {
             // Reads the first entry's size back, lowest byte first. The top byte is widened to
             // unsigned before the shift, since shifting it as an int could reach the sign bit.
             // One byte less than this size no longer covers the last mask row.
             uint32_t n = b[6 + 8] | (b[6 + 9] << 8) | (b[6 + 10] << 16) | (uint32_t(b[6 + 11]) << 24);
             Patch32(b, 6 + 8, n - 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damages do not add up and a refusal belongs to the
        // one named in the trace.
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        // A marker picture put in beforehand: a list cleared on failure would have size 0, and one
        // with both pictures appended size 3.
        std::vector<ce::icon::Image> got = {Picture(1, 1, 9, 9)};
        EXPECT_FALSE(ce::icon::Decode(bad.data(), bad.size(), &got));
        EXPECT_EQ(got.size(), 1u) << "a refused file changed the output";
    }
    // Every cut short of the whole file.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        std::vector<ce::icon::Image> got;
        // ASSERT instead of EXPECT ends the test at the first cut that is accepted, as there are
        // thousands of lengths to try. The lengths start at 0, so an empty input is covered as
        // well.
        ASSERT_FALSE(ce::icon::Decode(cut.data(), cut.size(), &got)) << "cut at " << n;
    }
    std::vector<ce::icon::Image> got;
    EXPECT_FALSE(ce::icon::Decode(nullptr, 100, &got));
}

// Resources of this test program, alive for the whole process (the module
// keeps pointers to them, as it does to embedded data).
struct Resources {
    // The vectors are filled by their member initializers, which run before the constructor body,
    // so the pointers registered there already refer to the final buffers. Resizing or reassigning
    // a vector later would leave the module with a stale pointer.
    std::vector<uint8_t> appIcon = IconFile(kTwoSizes);
    std::vector<uint8_t> other = IconFile({Picture(16, 16, 0x77, 0xFF)});
    std::vector<uint8_t> damaged = [] {
        std::vector<uint8_t> b = IconFile(kTwoSizes);
        // One byte short is enough to cut the last picture, while the directory and both headers
        // stay intact.
        b.resize(b.size() - 1);
        return b;
    }();
    // The content does not matter: the resource only has to exist under number 131 with a type
    // other than RT_ICON.
    std::vector<uint8_t> bitmap = std::vector<uint8_t>(64, 0);
    Resources() {
        HINSTANCE self = CE_THIS_MODULE;
        ce::RegisterResource(self, RT_ICON, MAKEINTRESOURCE(128), appIcon.data(), appIcon.size());
        ce::RegisterResource(self, RT_ICON, u"SmallOne", other.data(), other.size());
        ce::RegisterResource(self, RT_ICON, MAKEINTRESOURCE(130), damaged.data(), damaged.size());
        ce::RegisterResource(self, RT_BITMAP, MAKEINTRESOURCE(131), bitmap.data(), bitmap.size());
    }
};
Resources& Res() {
    // Created on first use and registered once, however many tests call this. It is never deleted,
    // so the buffers outlive static destruction at exit.
    static Resources* r = new Resources;
    return *r;
}

TEST(LoadIcon, FindsTheResourceAndHandsOutOneSharedHandle) {
    Res();
    HINSTANCE self = CE_THIS_MODULE;
    HICON a = LoadIcon(self, MAKEINTRESOURCE(128));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LoadIcon(self, MAKEINTRESOURCE(128)), a);
    // A name of the form "#128" means the number 128, so it must lead to the same resource and the
    // same handle.
    EXPECT_EQ(LoadIcon(self, u"#128"), a);
    std::vector<ce::icon::Image> got;
    ASSERT_TRUE(ce::icon::Images(a, &got));
    EXPECT_TRUE(SameImages(got, kTwoSizes));
    // Names without regard to case; the program's instance as the class library holds it.
    HICON small = LoadIcon(self, u"SMALLONE");
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small, a);
    EXPECT_EQ(AfxGetInstanceHandle(), self);
    CWinApp app;
    // The class library's overloads, by number and by name, must end at the same shared handles as
    // the plain call.
    EXPECT_EQ(app.LoadIcon(128), a);
    EXPECT_EQ(app.LoadIcon(u"smallone"), small);
}

TEST(LoadIcon, MissingDamagedOrMistypedResourcesGiveNull) {
    Res();
    HINSTANCE self = CE_THIS_MODULE;
    struct Case {
        const char* what;
        HINSTANCE inst;
        LPCWSTR name;
        DWORD error;
    } cases[] = {
        {"no such number", self, MAKEINTRESOURCE(129), ERROR_RESOURCE_NAME_NOT_FOUND},
        {"no such name", self, u"NoSuchIcon", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"a bitmap of that number", self, MAKEINTRESOURCE(131), ERROR_RESOURCE_NAME_NOT_FOUND},
        {"truncated icon", self, MAKEINTRESOURCE(130), ERROR_INVALID_DATA},
        // The system's icons: not the program's own, which has 128.
        {"null instance", nullptr, MAKEINTRESOURCE(128), ERROR_RESOURCE_NAME_NOT_FOUND},
        {"a module without resources", reinterpret_cast<HINSTANCE>(0x1000), MAKEINTRESOURCE(128),
         ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the code left by the case before; otherwise a LoadIcon that sets no error could
        // pass on an old value.
        SetLastError(0);
        EXPECT_EQ(LoadIcon(c.inst, c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    std::vector<ce::icon::Image> got;
    EXPECT_FALSE(ce::icon::Images(nullptr, &got));
    // A non-null value that LoadIcon never gave out, here the address of a local vector, must be
    // refused like null.
    EXPECT_FALSE(ce::icon::Images(reinterpret_cast<HICON>(&got), &got));
}

TEST(LoadIcon, OtherBytesUnderTheSameNameMakeAnotherIconAndLeaveTheFirst) {
    // Static because the module keeps pointers to registered bytes, and the registration lasts
    // beyond this test.
    static const std::vector<uint8_t> first = IconFile({Picture(16, 16, 1, 0xFF)});
    static const std::vector<uint8_t> second = IconFile({Picture(32, 32, 2, 0xFF)});
    HINSTANCE self = CE_THIS_MODULE;
    ce::RegisterResource(self, RT_ICON, u"Replaced", first.data(), first.size());
    HICON a = LoadIcon(self, u"Replaced");
    ce::RegisterResource(self, RT_ICON, u"Replaced", second.data(), second.size());
    HICON b = LoadIcon(self, u"Replaced");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    std::vector<ce::icon::Image> got;
    // The first handle is read after the name has been given other bytes: it must still show the
    // 16-pixel picture, and the second handle the 32-pixel one.
    ASSERT_TRUE(ce::icon::Images(a, &got));
    EXPECT_EQ(got.at(0).width, 16);
    ASSERT_TRUE(ce::icon::Images(b, &got));
    EXPECT_EQ(got.at(0).width, 32);
}

// Hands every message on, so the icon answers tested below come from DefWindowProc alone.
LRESULT PlainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(h, m, wp, lp); }

TEST(WindowIcons, SetKeepsEachKindAndGivesBackTheOneBefore) {
    Res();
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"IconTestWindow";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, u"IconTestWindow", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    HINSTANCE self = CE_THIS_MODULE;
    HICON big = LoadIcon(self, MAKEINTRESOURCE(128)), small = LoadIcon(self, u"SmallOne");
    auto get = [&](WPARAM kind) { return reinterpret_cast<HICON>(SendMessage(w, WM_GETICON, kind, 0)); };
    auto set = [&](WPARAM kind, HICON i) {
        return reinterpret_cast<HICON>(SendMessage(w, WM_SETICON, kind, reinterpret_cast<LPARAM>(i)));
    };
    EXPECT_EQ(get(ICON_BIG), nullptr);
    EXPECT_EQ(get(ICON_SMALL), nullptr);
    EXPECT_EQ(set(ICON_BIG, big), nullptr);
    EXPECT_EQ(get(ICON_BIG), big);
    EXPECT_EQ(get(ICON_SMALL), nullptr) << "the big icon also became the small one";
    EXPECT_EQ(set(ICON_SMALL, small), nullptr);
    // WM_SETICON returns the icon it replaces. The big slot goes from null to big, then to small,
    // and back to null further down, while the small slot keeps its own value throughout.
    EXPECT_EQ(set(ICON_BIG, small), big);
    EXPECT_EQ(get(ICON_BIG), small);
    EXPECT_EQ(get(ICON_SMALL), small);
    // Kinds beyond the two are neither kept nor answered, and change nothing.
    EXPECT_EQ(set(2, big), nullptr);
    EXPECT_EQ(set(7, big), nullptr);
    EXPECT_EQ(get(2), nullptr);
    EXPECT_EQ(get(ICON_BIG), small);
    EXPECT_EQ(get(ICON_SMALL), small);
    // A null icon takes it away.
    EXPECT_EQ(set(ICON_BIG, nullptr), small);
    EXPECT_EQ(get(ICON_BIG), nullptr);
    DestroyWindow(w);
    // The small icon was still set when the window was destroyed, so a null answer here shows that
    // the old handle no longer reaches it.
    EXPECT_EQ(get(ICON_SMALL), nullptr);
    EXPECT_EQ(set(ICON_SMALL, big), nullptr);
}

const CE_DLGTEMPLATE kIconDialog{140, u"Icons", WS_POPUP, 0, 0, 100, 60, nullptr, 0, 0};

// The way a program's main window sets its icon: loaded in the constructor,
// set as large and small icon in OnInitDialog.
class CIconDlg : public CDialog {
public:
    // AfxGetApp() must already return an application, so a CWinApp has to exist before this dialog
    // is constructed. The assignment is in the body, after the member initializers, and so
    // replaces the null given to m_hIcon below.
    CIconDlg() : CDialog(&kIconDialog) { m_hIcon = AfxGetApp()->LoadIcon(128); }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // SetIcon needs the window, which exists by the time OnInitDialog runs but not yet in the
        // constructor. TRUE selects the big icon, FALSE the small one.
        m_bigWas = SetIcon(m_hIcon, TRUE);
        m_smallWas = SetIcon(m_hIcon, FALSE);
        return TRUE;
    }
    // The two "was" fields start at 1, a value no check expects, so finding null later proves that
    // OnInitDialog ran and that SetIcon reported no earlier icon.
    HICON m_hIcon = nullptr, m_bigWas = reinterpret_cast<HICON>(1), m_smallWas = reinterpret_cast<HICON>(1);
};

TEST(WindowIcons, DialogSetsItsIconThroughTheClassLibrary) {
    Res();
    // Declared before the dialog, whose constructor loads its icon through the application object.
    CWinApp app;
    CIconDlg dlg;
    ASSERT_NE(dlg.m_hIcon, nullptr);
    ASSERT_TRUE(dlg.CreateIndirect(&kIconDialog));
    EXPECT_EQ(dlg.m_bigWas, nullptr);
    EXPECT_EQ(dlg.m_smallWas, nullptr);
    EXPECT_EQ(dlg.GetIcon(TRUE), dlg.m_hIcon);
    EXPECT_EQ(dlg.GetIcon(FALSE), dlg.m_hIcon);
    // Asking by plain message shows that the class library's SetIcon and WM_GETICON work on the
    // same stored icon.
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessage(dlg.m_hWnd, WM_GETICON, ICON_BIG, 0)), dlg.m_hIcon);
    dlg.DestroyWindow();
}

}  // namespace
