/*
 * Takes the folder from the shared application values, or from GetAppFolder() without them.
 */
#include "ClickSound.h"

#include "MapCommon.h"
#include "NaviApp.h"
#include "afx.h"

void PlayClickSound() {
    NaviAppValues* app = GetNaviAppValues();
    CString path = (app ? app->m_AppFolder : GetAppFolder()) + u"\\Button.wav";
    PlaySound(path, nullptr, SND_SYNC);
}
