// The device platform's core library, as the programs include it.
#pragma once

#include "base/ce_clock.h"
#include "base/ce_debug.h"
#include "base/ce_module.h"
#include "base/ce_text.h"
#include "base/ce_types.h"

#if __has_include("kernel/ce_kernel.h")
#include "kernel/ce_kernel.h"
#endif
#if __has_include("audio/ce_audio.h")
#include "audio/ce_audio.h"
#endif
#if __has_include("window/ce_window.h")
#include "window/ce_window.h"
#endif
