// The main menu: one full-screen dialog that paints its pages itself (the
// main page, the destination search page, the route page, the settings page,
// the grids and lists of the searches, the route summary and the display
// choices), with a back stack of the pages left going forward.
#pragma once

#include <vector>

#include "DisplayChoices.h"
#include "MenuCommon.h"
#include "ZoneSearch.h"

// Set while the menu paints; its pen handlers do nothing meanwhile.
extern unsigned char g_MenuPainting;

class CMainMenuDlg : public CDialog {
public:
    enum { IDD = 147, kRects = 35 };
    enum ListKind { kListNone = -1, kListCrossroads = 2, kListNearby = 4, kListFavourites = 5, kListHistory = 6,
                    kListRouteRoads = 8 };

    explicit CMainMenuDlg(CWnd* parent = nullptr);
    ~CMainMenuDlg() override;

    BOOL DestroyWindow() override;
    void DoDataExchange(CDataExchange*) override {}
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT, CPoint) override {}

    // What the tests look at.
    int GetPage() const { return m_Page; }
    int GetSelection() const { return m_Selection; }
    int GetPageIndex(int page) const { return page >= 0 && page < kPages ? m_PageIndex[page] : 0; }
    int GetListKind() const { return m_ListKind; }
    int GetListCount() const { return static_cast<int>(m_List.size()); }
    const PlaceRecord* GetListItem(int i) const {
        return i >= 0 && i < GetListCount() ? &m_List[static_cast<size_t>(i)] : nullptr;
    }
    RECT GetItemRect(int i) const { return i >= 0 && i < kRects ? m_Rects[i] : RECT{}; }
    int GetItemRectCount() const { return m_RectCount; }
    RECT GetPageButton(int i) const { return i >= 0 && i < 4 ? m_PageButtons[i] : RECT{}; }
    size_t GetStackDepth() const { return m_PageStack.size(); }

    // The stroke group (1 .. 31) of a name by its first Big5 character, 0
    // for any other first character; and the captions of the stroke index.
    static int StrokeGroup(const char* big5);
    static CString StrokeCaption(int entry);  // 0 "全部", 1 .. 31, 32 "其他"
    // "A，B 交叉口" in a place name's 60 bytes, cut on a character boundary.
    static void CrossroadsName(const char* roadA, const char* roadB, char out[60]);

private:
    static constexpr int kPages = 29;

    // Frame.
    void Paint();
    void Forward(int page, int selection = 0);
    void Back();
    void Map();
    void FirstPageReset();
    void Repaint() { ::InvalidateRect(m_hWnd, nullptr, FALSE); }
    int ItemCount() const;
    int ItemsPerPage() const;
    bool Paged() const;
    bool FourButtons() const;
    bool PagingAllowed() const;
    void PageUp();
    void PageDown();
    void SyncPageIndex();
    bool SmallButtonsShown() const;
    bool SmallButtonsAreGoDelete() const { return m_ListKind == kListFavourites || m_ListKind == kListHistory; }
    void RestoreRoutePoints();
    void DrawPageButtons();
    void DrawPageButton(int i, bool pressed);
    void DrawSmallButton(bool upper, bool pressed);
    void DrawExtraButton(bool pressed);
    void OnKey(UINT vk);

    // Pages.
    void PaintPage();
    void PaintMain();
    void PaintPictureGrid(const WCHAR* const* names, int count);
    void PaintCaptionGrid(const std::vector<CString>& captions, int captionSize);
    void PaintRows();
    void PaintRouteSummary();
    void PaintRow(int k, int index, bool selected);
    CString RowText(int index, CString* distance, CString* icon) const;
    CString FitText(const CString& text, int size, int width);
    std::vector<CString> PageCaptions() const;

    // Commands.
    void Command();
    void MainCommand();
    void SettingsCommand();
    void SearchCommand();
    void AfterSearch(INT_PTR result);
    void CountyChosen();
    void TownChosen();
    void ClassChosen();
    void SubClassChosen();
    void StrokeChosen();
    void RoadChosen();
    void ListChosen(int smallButton);
    void MethodChosen();
    void RouteCommand();
    void RouteSummaryCommand();
    void StrokeStep(bool up);
    void HandBack(const PlaceRecord& place);
    void Message(const WCHAR* text);
    void FillFavourites();
    void DeleteHistory();
    void DeleteFavourite();
    bool TakeList(const PlaceRecord* list, int count);
    int County() const { return m_County + 1; }
    int Town() const;

    std::vector<int> m_PageStack;
    std::vector<int> m_SelectionStack;
    bool m_SmallPressed = false;
    RECT m_SmallLower{};
    RECT m_SmallUpper{};
    RECT m_PressedRect{};
    RECT m_Rects[kRects]{};
    int m_RectCount = 0;
    RECT m_PageButtons[4]{};
    int m_Page = 0;
    bool m_Pressed = false;
    bool m_PageButtonPressed = false;
    int m_Selection = 0;
    int m_SmallSelection = 0;  // -2 lower, -3 upper small button chosen by keys
    int m_PageIndex[kPages]{};
    // The county grid's choice (0 .. 21), the township records and the choice.
    int m_County = 0;
    const TerritoryTown* m_Towns = nullptr;
    int m_TownCount = 0;
    int m_TownChoice = 0;
    // The class grid's choice and the sub-classes of its class.
    int m_ClassCode = 0;
    char m_SubNames[12][100] = {};
    int m_SubCount = 0;
    // The result list.
    std::vector<PlaceRecord> m_List;
    std::vector<POINT> m_ListPositions;
    int m_ListKind = 0;
    PlaceRecord m_CrossRoad{};
    // The stroke index and its roads.
    std::vector<PlaceRecord> m_Roads;
    CDisplayChoices m_Choices;
    std::vector<menu::SelfPointItem> m_Favourites;
    RECT m_ExtraRect{};
    unsigned char m_ExtraPressed = 0;
    int m_PressedButton = 0;
    menu::CPainter m_Painter;
};
