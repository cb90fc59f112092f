// The one drawing surface of the program: created by the main window's
// start-up load, drawn on by every painter.
#pragma once

#include "drawkit/drawkit.h"

CDxDraw* GetDxDraw();
// The start-up load installs the surface it made; shut-down installs null.
void SetDxDraw(CDxDraw* draw);
