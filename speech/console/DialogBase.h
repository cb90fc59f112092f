// Modal dialogs from templates in the library's own resources. One shared
// dialog procedure routes each message to the object that owns the dialog,
// found through the list of live dialogs.
#pragma once

#include "PtrArray.h"
#include "window/ce_window.h"

namespace talk {

class CDialogBase {
public:
    CDialogBase() = default;
    CDialogBase(const CDialogBase&) = delete;
    CDialogBase& operator=(const CDialogBase&) = delete;
    virtual DLGPROC GetDialogProc();                                       // 0
    virtual INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);  // 1
    virtual ~CDialogBase();                                                // 2
    virtual void OnCommand(int id, int code);                              // 3
    virtual void OnInitDialog() {}                                         // 4
    virtual HWND GetInsertAfter() { return nullptr; }                      // 5
    virtual HWND GetOwner() { return nullptr; }                            // 6

    // The dialog's result, -1 when it could not run (after a box with the
    // system's text of the error).
    INT_PTR DoModal(int templateId, int centre);
    void Close(int code);
    void CentreDialog();
    HWND GetHwnd() const { return m_hwnd; }

    HWND m_hwnd = nullptr;
};

CDialogList& LiveDialogs();
INT_PTR DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void DestroyAllDialogs();
// The template of that number in the library's resources, or null.
const CE_DLGTEMPLATE* FindDialogResource(int templateId);

}  // namespace talk
