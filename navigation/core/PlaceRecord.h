// The shared 80-byte place record lives with the map engine.
#pragma once

#include "MapCommon.h"
