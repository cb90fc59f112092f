// What the touch and volume controller (COM8) may send, as the launcher reads
// it: the bytes go through the frame scanner, each frame to the touch grid or
// the volume follower. (COM3 has no reader to damage: each byte is a key code
// of its own, taken as it comes.)
#include <cstddef>
#include <cstdint>

#include "input_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    keyhost::FrameScanner scanner;
    keyhost::VolumeFollower volume;
    keyhost::PanelFrame f;
    for (size_t i = 0; i < size; ++i)
        if (scanner.Push(data[i], &f) && keyhost::FrameFits(f)) {
            if (f.type == keyhost::kTypeTouch) (void)keyhost::TouchToScreen(f.p1, f.p2);
            else if (f.type == keyhost::kTypeVolume) (void)volume.Step(f.p1);
        }
    return 0;
}
