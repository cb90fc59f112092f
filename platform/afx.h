// The class library, as the programs include it.
#pragma once

#include "windows.h"
#include "mfc/afxstr.h"

#if __has_include("mfc/afx_core.h")
#include "mfc/afx_core.h"
#endif
#if __has_include("mfc/afx_window.h")
#include "mfc/afx_window.h"
#endif
