/*
 * Lays out three dialog templates as constant tables and registers them as RT_DIALOG resources of
 * this module while its static objects are initialised. The registered size covers the template
 * record alone, which points on to its item table, so the tables need static storage too. The
 * count behind each table's name must match its rows.
 */
#include "ConsoleResources.h"

#include "base/ce_module.h"
#include "window/ce_window.h"

namespace talk {
namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The ids 1 and 2 of the last two buttons are IDOK and IDCANCEL; the base dialog class closes by
// itself on the latter only.
const CE_DLGITEM kTextFileItems[] = {
    {u"STATIC", u"檔案:", kChild, 8, 12, 40, 20, -1, 0},
    {u"EDIT", u"", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 50, 10, 200, 24, kIdPath, 0},
    {u"BUTTON", u"...", kChild | WS_TABSTOP | BS_PUSHBUTTON, 256, 10, 36, 24, kIdBrowse, 0},
    {u"BUTTON", u"U+FEFF", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 50, 42, 120, 22, kIdByteOrderMark, 0},
    {u"BUTTON", u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 130, 76, 76, 28, 1, 0},
    {u"BUTTON", u"Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 216, 76, 76, 28, 2, 0},
};
const CE_DLGTEMPLATE kTextFile = {kDialogTextFile, u"Text File", WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE,
                                  0, 0, 300, 112, kTextFileItems, 6, 0};

// The page can reuse control ids of the text file dialog, since an id is looked up within one
// window.
const CE_DLGITEM kSourceItems[] = {
    {u"STATIC", u"檔案:", kChild, 8, 12, 40, 20, -1, 0},
    {u"EDIT", u"", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 50, 10, 200, 24, kIdPath, 0},
    {u"BUTTON", u"...", kChild | WS_TABSTOP | BS_PUSHBUTTON, 256, 10, 36, 24, kIdBrowse, 0},
};
const CE_DLGTEMPLATE kSource = {kPageSource, u"Source", WS_CHILD, 0, 0, 300, 100, kSourceItems, 3, 0};

const CE_DLGITEM kOutputItems[] = {
    {u"STATIC", u"副檔名:", kChild, 8, 12, 60, 20, -1, 0},
    {u"EDIT", u"", kChild | WS_BORDER | WS_TABSTOP, 70, 10, 80, 24, kIdExtension, 0},
    {u"BUTTON", u"U+FEFF", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 70, 42, 120, 22, kIdByteOrderMark, 0},
};
const CE_DLGTEMPLATE kOutput = {kPageOutput, u"Output", WS_CHILD, 0, 0, 300, 100, kOutputItems, 3, 0};

struct Registration {
    Registration() {
        for (const CE_DLGTEMPLATE* t : {&kTextFile, &kSource, &kOutput})
            ce::RegisterResource(CE_THIS_MODULE, RT_DIALOG, MAKEINTRESOURCE(t->id), t, sizeof *t);
    }
} g_registration;

}  // namespace

// Referenced by the dialog framework, so that a program linking the console
// statically gets the templates too.
bool ConsoleResourcesRegistered() { return true; }

}  // namespace talk
