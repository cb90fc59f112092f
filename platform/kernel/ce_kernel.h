// The device platform's core library outside the window system.
#pragma once

#include "kernel/ce_file.h"
#include "kernel/ce_handle.h"
#include "kernel/ce_path.h"
#if __has_include("kernel/ce_sync.h")
#include "kernel/ce_sync.h"
#endif
#if __has_include("kernel/ce_serial.h")
#include "kernel/ce_serial.h"
#endif
#if __has_include("kernel/ce_system.h")
#include "kernel/ce_system.h"
#endif
