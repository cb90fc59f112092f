/*
 * Keeps a plain pointer, null until SetDxDraw runs; nothing here deletes it.
 */
#include "DrawSurface.h"

namespace {
CDxDraw* g_pDxDraw = nullptr;
}

CDxDraw* GetDxDraw() { return g_pDxDraw; }
void SetDxDraw(CDxDraw* draw) { g_pDxDraw = draw; }
