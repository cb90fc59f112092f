// The frame every destination search screen is built on: a full-screen
// modal dialog that paints its own numbered pages on the shared drawing
// surface (or, on a page with edit boxes, with GDI into an off-screen
// bitmap), a bar of page buttons at the bottom, grids and four-row lists
// that page in steps, a back stack of pages and their selections, taps
// hit-tested against the rectangles of the last paint, hardware keys taken
// in the pre-translation step, a click before every press and handled key,
// and the three ways of handing a chosen place back: shown on the map, as a
// route point, or as the destination with a route method.
//
// A dialog derives from CSearchDlg, paints its pages in PaintPage with the
// helpers below, says which of its pages are paged and which lists carry
// stroke labels, and acts in OnChoose when an item is tapped or Entered.
#pragma once

#include <cstdint>
#include <functional>

#include "MapCommon.h"
#include "afx.h"
#include "drawkit/drawkit.h"

class CZoneSearch;
struct TerritoryTown;

// The page numbers the search dialogs and the main menu share.
enum SearchPage {
    PAGE_COUNTY = 11,    // the 22 counties and cities
    PAGE_TOWN = 12,      // townships of the chosen county
    PAGE_CLASS = 13,     // place classes (pictures)
    PAGE_SUBCLASS = 14,  // sub-classes of the chosen class
    PAGE_RESULT = 15,    // result list
    PAGE_METHOD = 16,    // the five route methods (pictures)
    PAGE_STROKE = 17,    // first-character stroke counts
    PAGE_ROADS = 18,     // road list
    PAGE_KEYBOARD = 23,  // the on-screen keyboard
    PAGE_KEYPAD = 24,    // the house-number keypad
};

namespace search {

constexpr int kCountyCount = 22;
constexpr int kStrokeIndexCount = 33;  // "全部", 1 .. 31 strokes, "其他"
constexpr int kGridPerPage = 15;
constexpr int kListPerPage = 4;
constexpr int kBarHeight = 58;
constexpr COLORREF kKey = 0x808000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;

// What the main window receives when a place is to be shown.
constexpr UINT kNaviCommand = WM_USER + 29;
constexpr WPARAM kShowPlace = 5;

// MenuCommand values a search dialog leaves behind.
constexpr int kMenuGoToPlace = 1;
constexpr int kMenuBackToMap = 8;
constexpr int kMenuKey = 14;

// County index 0 .. 21 -> name; the zone search's county code is index + 1.
const WCHAR* CountyName(int index);
// The cities whose township grid starts with "全 部" in the address search.
bool IsCity(int county);
extern const WCHAR kAllTowns[];  // "全 部"

// The label of a list row by its stroke count (0 "英數" .. 32 "其他"), and
// the caption of the stroke index page (the same, "全部" at 0).
const WCHAR* StrokeLabel(int strokes);
const WCHAR* StrokeIndexCaption(int index);
// The stroke filter: index 0 keeps every name, 1 .. 32 those whose first
// character has that stroke count.
bool MatchStroke(const char* big5, int index);

// The route method pictures in method order 0 .. 4.
const WCHAR* RouteMethodPicture(int method);

// The class grid of the place searches (12 cells, 9 to a page): the
// picture of cells 1 .. 11 (cell 0 differs by dialog), the class code of a
// cell (0 for the cells that search at once), the place kind (class group)
// of a class code 1 .. 9, and the sub-kinds of the traffic class's names
// (sub-kinds 0 and 2 have cells of their own).
constexpr int kClassCells = 12;
constexpr int kClassPerPage = 9;
constexpr int kTrafficKind = 7;
const WCHAR* ClassPicture(int cell);
int ClassCode(int cell);
int KindOfClass(int code);
int TrafficSubKind(int nameIndex);

// The key of a keypad under a point: keys 0 .. count - 1 with rectangles
// rectOf(k); -1 for none.
int KeyAt(POINT p, int count, RECT (*rectOf)(int));

// Posts a command to the main window; a debug line when there is none.
void PostToMainWindow(WPARAM code, LPARAM arg);

// The template of a full-screen dialog whose two buttons stay hidden.
struct HiddenButtonsTemplate {
    HiddenButtonsTemplate(int id, int button1, const WCHAR* text1, int button2, const WCHAR* text2);
    CE_DLGITEM items[2];
    CE_DLGTEMPLATE tpl;
};

// The click before every press and handled key.
void Click();

// The map screen's zone search with the navigation state's two listing
// flags bound to it; null without a map screen.
CZoneSearch* ZoneSearch();

}  // namespace search

// The stroke index 0 .. 32 of the first character of a Big5 text.
int GetStrokeCount(const char* big5);

class CSearchDlg : public CDialog {
public:
    CSearchDlg(const CE_DLGTEMPLATE* tpl, CWnd* parent);
    ~CSearchDlg() override;

    // Stores both arguments and runs the dialog: IDOK when a place was
    // handed back (or a route method chosen), IDCANCEL otherwise.
    virtual INT_PTR ShowModal(int purpose, int backAllowed);

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

    // What the screen shows, for the openers and the tests.
    int GetPage() const { return m_page; }
    int GetSelection() const { return m_selection; }
    int GetPageNumber(int page) const { return ListOf(page).pageNo; }
    int GetItemCount(int page) const { return ListOf(page).count; }
    int GetStackDepth() const { return static_cast<int>(m_pageStack.GetCount()); }
    RECT GetItemRect(int visible) const { return m_itemRects[visible]; }
    RECT GetPageButtonRect(int i) const { return m_pageButtons[i]; }
    RECT GetStrokeButtonRect(int i) const { return m_strokeButtons[i]; }

protected:
    // Per grid or list page: its page number (from 1), items per page and
    // item count.
    struct PageList {
        int pageNo = 1;
        int perPage = search::kGridPerPage;
        int count = 0;
    };
    enum PageKind { kGrid96, kGrid148, kList, kOwn };
    enum PageButton { kBack = 0, kUp = 1, kDown = 2, kMap = 3 };

    // ---- what each dialog says about its pages
    virtual void PaintPage() = 0;
    // The action of item `index` (whole-list index) of the current page.
    virtual void OnChoose(int index) = 0;
    virtual bool IsPaged(int page) const = 0;
    virtual bool HasStrokeLabels(int /*page*/) const { return false; }
    // The Big5 name of an item of a list with stroke labels.
    virtual const char* ItemName(int /*page*/, int /*index*/) const { return ""; }
    virtual const WCHAR* Background(int /*page*/) const { return u"IDB_BACKGROUND"; }
    virtual PageKind KindOf(int page) const;
    virtual int FirstPage() const { return PAGE_COUNTY; }
    // Pages with edit boxes paint with GDI into `dc`, the off-screen bitmap;
    // the page-button bar is added by the frame.
    virtual bool PaintsWithGdi(int /*page*/) const { return false; }
    virtual void PaintGdiPage(CDC& /*dc*/) {}
    // A screen without pages (the coordinates dialog) shows no bar.
    virtual bool ShowsPageBar(int /*page*/) const { return true; }
    // A page became current through BACK (edit boxes shown or hidden).
    virtual void OnPageRestored(int /*left*/, int /*restored*/) {}
    // Keys, presses and releases that a page of its own (kOwn) handles; true
    // when handled. Keys arrive after the click.
    virtual bool OnOwnKey(UINT /*vk*/) { return false; }
    virtual bool OnOwnPress(POINT /*p*/) { return false; }
    virtual bool OnOwnRelease(POINT /*p*/) { return false; }

    // ---- moving between pages
    // Pushes the current page and selection, makes `page` current with
    // selection 0 on its first page, and repaints.
    void Forward(int page, int count, int perPage);
    void Back();
    void NextPage();
    void PrevPage();
    void StrokeJump(bool forward);
    void Repaint();
    PageList& ListOf(int page) { return m_lists[page < 0 || page > 24 ? 0 : page]; }
    const PageList& ListOf(int page) const { return m_lists[page < 0 || page > 24 ? 0 : page]; }
    PageList& Current() { return ListOf(m_page); }
    // The message of a search that found nothing; the page stays.
    void ShowNoData();
    void ShowMessage(const WCHAR* line1, const WCHAR* line2);

    // ---- painters of the common pages (drawing surface)
    // 96 x 60 cells of the current page; caption(i) of whole-list item i.
    void DrawGrid(const std::function<CString(int)>& caption, int sizeClass = 3);
    // 148 x 52 picture buttons; picture(i) of item i (without "_D").
    void DrawPictureGrid(const std::function<const WCHAR*(int)>& picture);
    // The four rows of a list; name(i) is the Big5 name of item i. With
    // stroke labels the label is drawn right and the name shortened; `wide`
    // uses the 440-pixel bars. `right(i)`, when given, is drawn right-aligned
    // in the row (the distance of the nearby search).
    void DrawList(const std::function<const char*(int)>& name, bool strokeLabels, bool wide,
                  const std::function<CString(int)>& right = nullptr);
    void DrawRouteMethods();
    void DrawCaption(const CString& text, const RECT& rc, int size, int alignment, COLORREF colour);
    void Blit(const WCHAR* name, int x, int y);
    // The name cut with "..." to fit `width` pixels, measured on the
    // window's DC as the list rows are.
    CString Shorten(const CString& name, int width);
    // A bitmap drawn into a GDI DC without its key colour (pages with edit
    // boxes).
    static void GdiBlit(CDC& dc, const WCHAR* name, int x, int y);

    // ---- the county and township grids the dialogs share
    // Page 11 as a grid of the 22 counties.
    void DrawCountyGrid();
    // The county's towns from the zone search, and page 12 (with "全 部"
    // in front when asked). Without a zone search, or with neither towns nor
    // "全 部", the message of a search that found nothing, and the page stays.
    void ChooseCounty(int county, bool allInFront);
    void DrawTownGrid();
    // Township item i: its caption and its town code (-1 for "全 部").
    CString TownName(int i) const;
    int TownCode(int i) const;

    // ---- the three endings
    // The show-on-map hand-back without ending the dialog.
    void HandBackToMap(const PlaceRecord& place);
    void EndShowOnMap(const PlaceRecord& place);
    void EndRoutePoint(const PlaceRecord& place);
    // Destination with route method: the name goes to the second place and
    // page 16 opens; a method chosen there ends the dialog.
    void BeginRouteMethod(const PlaceRecord& place);
    void EndWithRouteMethod(int method);
    void EndBackToMap();
    void EndMenuKey();
    void EndOk() { CDialog::OnOK(); }
    void EndCancel() { CDialog::OnCancel(); }

    int m_purpose = 0;
    int m_backAllowed = 1;
    int m_page = PAGE_COUNTY;
    int m_selection = 0;
    CList<int, int> m_pageStack{10};
    CList<int, int> m_selectionStack{10};
    PageList m_lists[25];

    RECT m_itemRects[search::kGridPerPage]{};
    int m_visibleCount = 0;
    RECT m_pageButtons[4]{};
    RECT m_strokeButtons[2]{};  // 0 "筆劃下" (lower), 1 "筆劃上"
    int m_pressed = 0;
    int m_pressedPageButton = 0;
    int m_strokeButtonPressed = 0;
    int m_pressedButton = -1;
    RECT m_pressedRect{};
    int m_ownPressed = 0;

    CDxDraw* m_pDxDraw = nullptr;
    CReBitmap m_Bitmap;
    // The off-screen bitmap of the pages with edit boxes.
    CDC m_memDC;
    CBitmap m_memBitmap;
    CBitmap* m_oldBitmap = nullptr;
    CFont m_editFont;
    PlaceRecord m_routePlace{};  // the place waiting for its route method
    int m_county = 0;
    const TerritoryTown* m_towns = nullptr;  // the zone search's, not owned
    int m_townCount = 0;
    bool m_allInFront = false;
    int m_screenW = 480, m_screenH = 234;

private:
    int BarTop() const { return m_screenH - search::kBarHeight; }
    void LayoutPageButtons();
    void DrawPageBar();
    void DrawPageBarGdi(CDC& dc);
    void DrawPageButton(int i, bool pressed);
    void DrawStrokeButton(int i, bool pressed);
    const WCHAR* PageButtonPicture(int i) const;
    void PaintGdi();
    void ActOnPageButton(int i);
    bool HandleKey(UINT vk);
    void MoveSelection(int delta);
    void FlipRect(const RECT& r);
    bool StrokeButtonsShown() const;
};
