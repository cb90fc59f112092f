/*
 * Gives the menu and settings screens their common ground: screen size and folder lookups, click
 * sounds, settings access, drawing, and a table of services from other parts of the program. A
 * screen calls Attach once and then draws with Blit, Caption, Text and Fill; without a surface
 * those calls do nothing. Calls to guidance, search dialogs and favourites go through Services(),
 * which returns the program's own set unless SetServices installed another.
 */
#include "MenuCommon.h"

#include <cstring>

#include "AddressSearchDlg.h"
#include "ClickSound.h"
#include "DrawSurface.h"
#include "KeywordDlg.h"
#include "LatLonDlg.h"
#include "SelfPointStore.h"
#include "SideMenuDlg.h"
#include "MapScreen.h"
#include "NaviGuide.h"
#include "NaviApp.h"
#include "NaviMainDlg.h"
#include "NaviState.h"
#include "base/ce_debug.h"
#include "skinpack.h"

namespace menu {

int ScreenWidth() {
    NaviAppValues* app = GetNaviAppValues();
    return app ? app->m_ScreenWidth : 480;
}

int ScreenHeight() {
    NaviAppValues* app = GetNaviAppValues();
    return app ? app->m_ScreenHeight : 234;
}

CString ProgramFolder() {
    NaviAppValues* app = GetNaviAppValues();
    return app && !app->m_AppFolder.IsEmpty() ? app->m_AppFolder : GetAppFolder();
}

void ClickSync() { PlayClickSound(); }

void ClickAsync() { PlaySound(ProgramFolder() + u"\\Button.wav", nullptr, SND_ASYNC); }

void StoreSetting(const char* key, int value) {
    if (!g_pConfig) {
        ce::DebugLog("settings: no settings store, %s=%d not kept\n", key, value);
        return;
    }
    g_pConfig->SetInt(key, value);
    g_pConfig->WriteInt(key, value);
}

// The null store is tested before GetInt, and both limits are allowed values. With def 5 and a
// range of 0 .. 10, a stored 10 is returned, while a stored 12 or -1, or a failed read, gives 5.
int SettingOr(const char* key, int def, int lo, int hi) {
    int32_t v = 0;
    if (!g_pConfig || !g_pConfig->GetInt(key, v) || v < lo || v > hi) return def;
    return v;
}

std::string Big5Of(const CString& text) {
    const char* b = StringToBig5(text.GetString());
    char buf[255];
    // The copy lets two results live side by side, as SelfPoint needs for a name and a phone
    // number. A null conversion gives an empty string.
    navmap::CopyBig5(buf, sizeof buf, b ? b : "", b ? std::strlen(b) : 0);
    return buf;
}

// Until this runs m_dx is null and the drawing calls return at once, so a screen attaches in
// OnInitDialog, before its first paint.
void CPainter::Attach() {
    m_dx = GetDxDraw();
    m_bitmap.Initial(m_dx ? m_dx->GetDraw() : nullptr);
}

bool CPainter::Blit(const WCHAR* name, int x, int y) {
    if (!m_dx) return false;
    m_bitmap.Initial(m_dx->GetDraw());
    if (!m_bitmap.LoadBmp(GetInstanceRes(), name)) return false;
    m_bitmap.MaskBitBlt(x, y, 0x808000);
    return true;
}

void CPainter::Caption(const CString& text, int size, const RECT& rc, COLORREF colour) {
    if (!m_dx || text.IsEmpty()) return;
    std::string b = Big5Of(text);
    // CalculateRt turns the rectangle into a start point for this text and size, so DrawStr must
    // get the same string and size.
    POINT p = m_dx->CalculateRt(b.c_str(), size, rc, 1);
    m_dx->DrawStr(b.c_str(), size, p.x, p.y, 1, colour, 0);
}

void CPainter::Text(const CString& text, int size, int x, int y, COLORREF colour) {
    if (!m_dx || text.IsEmpty()) return;
    std::string b = Big5Of(text);
    m_dx->DrawStr(b.c_str(), size, x, y, 1, colour, 0);
}

void CPainter::Fill(const RECT& rc, COLORREF colour, double blend) {
    if (m_dx) m_dx->FillRect(&rc, colour, blend);
}

void CPainter::Flip(const RECT* rc) {
    if (m_dx) m_dx->Flip(rc, 0, 20);
}

int CPainter::Width(const CString& text, int size) {
    if (!m_dx || text.IsEmpty()) return 0;
    return m_dx->GetStrSize(Big5Of(text).c_str(), size).cx;
}

namespace {

// The program's own services: the parts of the program that are built.
class CProgramServices : public IMenuServices {
public:
    static INT_PTR Refuse(const char* what) {
        ce::DebugLog("menu: %s is not part of this build; the item is refused\n", what);
        return kRefused;
    }
    static CNaviGuide* Guide() { return g_pMapScreen ? g_pMapScreen->GetGuide() : nullptr; }
    bool HasGuide() override { return Guide() != nullptr; }
    bool HasRoute() override { return Guide() && Guide()->HasRoute(); }
    CRoutePoints* GetRoutePoints() override { return Guide() ? Guide()->GetRoutePoints() : nullptr; }
    PlaceRecord* BuildRouteRoadList(int& count) override {
        // Cleared first so that a caller who gets null without guidance also gets a count of 0.
        count = 0;
        return Guide() ? Guide()->BuildRouteRoadList(count) : nullptr;
    }
    INT_PTR AddressSearch(int purpose, int argument) override {
        CAddressSearchDlg dlg;
        return dlg.ShowModal(purpose, argument);
    }
    INT_PTR KeywordSearch(int purpose, int argument) override {
        CKeywordDlg dlg;
        return dlg.ShowModal(purpose, argument);
    }
    INT_PTR LatLon(POINT& position) override {
        CLatLonDlg dlg;
        const INT_PTR r = dlg.DoModal();
        // The caller's position changes only on IDOK; a cancelled dialog leaves it as it was.
        if (r == IDOK) position = dlg.GetPosition();
        return r;
    }
    INT_PTR PlaceSource(CWnd* opener) override {
        CPlaceSourceMenuDlg dlg(opener);
        return dlg.ShowModal(opener);
    }
    INT_PTR RoutePointAction(CWnd* opener, int& result) override {
        CRoutePointActionDlg dlg(opener);
        INT_PTR r = dlg.ShowModal(opener);
        // Written whatever the dialog returned, so a caller checks for IDOK before using result.
        result = dlg.GetResult();
        return r;
    }
    int SelfPointTotal() override {
        if (!g_pSelfPointStore) {
            Refuse("the favourites store");
            return -1;
        }
        return g_pSelfPointStore->GetTotal();
    }
    int SelfPointGroupCount(int group) override { return g_pSelfPointStore ? g_pSelfPointStore->GetGroupCount(group) : 0; }
    bool SelfPoint(int group, int index, SelfPointItem& item, POINT& position) override {
        CSelfPointStore* store = g_pSelfPointStore;
        int32_t x = 0, y = 0;
        // The outputs are touched only after the record and its position were both found, so false
        // leaves item and position unchanged.
        if (!store || !store->GetRecord(group, index) || !store->GetPosition(group, index, x, y)) return false;
        item = SelfPointItem{};
        std::string name = Big5Of(store->GetName(group, index)), phone = Big5Of(store->GetPhone(group, index));
        navmap::CopyBig5(item.name, sizeof item.name, name.c_str(), name.size());
        navmap::CopyBig5(item.phone, sizeof item.phone, phone.c_str(), phone.size());
        item.group = group;
        item.index = index;
        position = POINT{x, y};
        return true;
    }
    bool DeleteSelfPoint(int group, int index) override {
        return g_pSelfPointStore && g_pSelfPointStore->Delete(group, index);
    }
};

CProgramServices g_program;
IMenuServices* g_services = &g_program;

}  // namespace

IMenuServices* Services() { return g_services; }
// The pointer is only borrowed: the caller keeps the object alive while it is installed. Null
// selects g_program, so Services() never returns null.
void SetServices(IMenuServices* services) { g_services = services ? services : &g_program; }

CNaviMainDlg* MainDialog() {
    CNaviApp* app = GetNaviApp();
    // dynamic_cast gives null when the main window is of another class, and History() then returns
    // null too.
    return app ? dynamic_cast<CNaviMainDlg*>(app->m_pMainWnd) : nullptr;
}

std::vector<PlaceRecord>* History() {
    CNaviMainDlg* main = MainDialog();
    return main ? &main->m_History : nullptr;
}

HWND MainWindow() {
    CNaviApp* app = GetNaviApp();
    // A main window object without a window handle does not count; the owner held by the
    // navigation state is used instead.
    if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd) return app->m_pMainWnd->m_hWnd;
    return GetNaviState()->GetOwner();
}

}  // namespace menu
