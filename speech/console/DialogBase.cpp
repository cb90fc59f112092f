/*
 * Runs modal dialogs from objects and routes window messages back to them. DoModal leaves its
 * object in a global, the free procedure binds it to the window at WM_INITDIALOG, and later
 * messages find it by window handle in the live list. Commands then reach the object's OnCommand.
 * Both globals hold one request at a time.
 */
#include "DialogBase.h"

#include "ConsoleMessage.h"
#include "ConsoleResources.h"
#include "WndBase.h"
#include "base/ce_module.h"

namespace talk {
namespace {

CDialogBase* g_pendingDialog = nullptr;
int g_centreDialog = 0;

bool Listed(CDialogBase* d) {
    CDialogList& live = LiveDialogs();
    for (int i = 0; i < live.GetCount(); ++i)
        if (live.GetAt(i) == d) return true;
    return false;
}

}  // namespace

CDialogList& LiveDialogs() {
    static CDialogList list;
    return list;
}

const CE_DLGTEMPLATE* FindDialogResource(int templateId) {
    if (!ConsoleResourcesRegistered()) return nullptr;
    HINSTANCE inst = FrameworkInstance();
    HRSRC r = FindResource(inst, MAKEINTRESOURCE(templateId), RT_DIALOG);
    if (!r) return nullptr;
    return static_cast<const CE_DLGTEMPLATE*>(LockResource(LoadResource(inst, r)));
}

CDialogBase::~CDialogBase() {
    LiveDialogs().Remove(this);
    if (g_pendingDialog == this) g_pendingDialog = nullptr;
}

DLGPROC CDialogBase::GetDialogProc() { return talk::DialogProc; }

INT_PTR CDialogBase::DoModal(int templateId, int centre) {
    g_pendingDialog = this;
    g_centreDialog = centre;
    INT_PTR result = -1;
    const CE_DLGTEMPLATE* tpl = FindDialogResource(templateId);
    // No system call has failed at this point, so the error is set by hand for the message below.
    if (!tpl) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    else result = DialogBoxIndirectParam(FrameworkInstance(), tpl, GetOwner(), GetDialogProc(), 0);
    if (result == -1) {
        FormatLastError();
        ::MessageBox(GetOwner(), ConsoleMessage(), u"Msg", MB_OK | MB_ICONERROR);
    }
    LiveDialogs().Remove(this);
    // A dialog opened from within this one has replaced the pending object, so it is cleared only
    // if it is still this one.
    if (g_pendingDialog == this) g_pendingDialog = nullptr;
    m_hwnd = nullptr;
    return result;
}

INT_PTR CDialogBase::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            m_hwnd = hwnd;
            if (g_centreDialog) CentreDialog();
            // The request holds for one dialog; a page initialised later must not be centred by
            // it.
            g_centreDialog = 0;
            OnInitDialog();
            break;
        case WM_COMMAND: {
            CDialogList& live = LiveDialogs();
            for (int i = 0; i < live.GetCount(); ++i) {
                CDialogBase* d = live.GetAt(i);
                if (d && d->m_hwnd == hwnd) d->OnCommand(LOWORD(wp), HIWORD(wp));
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

void CDialogBase::OnCommand(int id, int) { Close(id); }

void CDialogBase::Close(int code) {
    // Other ids do nothing here, so a dialog with an OK button overrides OnCommand to act on it.
    // After Cancel, DoModal returns 0.
    if (code == IDCANCEL && m_hwnd) EndDialog(m_hwnd, 0);
}

void CDialogBase::CentreDialog() {
    if (!m_hwnd) return;
    RECT rc;
    GetWindowRect(m_hwnd, &rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // A dialog 300 wide on a screen of 800 starts at 250.
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    SetWindowPos(m_hwnd, GetInsertAfter(), x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG && g_pendingDialog) {
        CDialogBase* d = g_pendingDialog;
        if (!Listed(d)) LiveDialogs().Append(d);
        d->m_hwnd = hwnd;
        return d->DialogProc(hwnd, msg, wp, lp);
    }
    CDialogList& live = LiveDialogs();
    for (int i = 0; i < live.GetCount(); ++i) {
        CDialogBase* d = live.GetAt(i);
        if (d && d->m_hwnd == hwnd) return d->DialogProc(hwnd, msg, wp, lp);
    }
    return 0;
}

void DestroyAllDialogs() {
    CDialogList& live = LiveDialogs();
    // Runs from the end because destroying a window may take its object off the list.
    for (int i = live.GetCount() - 1; i >= 0; --i) {
        CDialogBase* d = live.GetAt(i);
        if (d && d->m_hwnd) DestroyWindow(d->m_hwnd);
    }
}

}  // namespace talk
