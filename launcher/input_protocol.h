// What the two serial controllers send, and how it becomes input: the touch
// panel's frames, its grid mapped to the screen, and the volume knob's level
// followed one key tap at a time.
#pragma once

#include <cstdint>

#include "windows.h"

namespace keyhost {

// One frame of the touch and volume controller: E0 04 type p1 p2 spare.
constexpr BYTE kFrameLead = 0xE0;
constexpr BYTE kFrameSecond = 0x04;
constexpr BYTE kTypeTouch = 0xA0;
constexpr BYTE kTypeVolume = 0xA1;
constexpr int kFrameSize = 6;
// The touch grid: columns 0..49 (right to left), rows 0..24 (top to bottom).
constexpr BYTE kTouchLastColumn = 49;
constexpr BYTE kTouchLastRow = 24;

struct PanelFrame {
    BYTE type = 0;
    BYTE p1 = 0;
    BYTE p2 = 0;
    BYTE spare = 0;
};

// Finds frames in the byte stream one byte at a time. A frame whose type is
// unknown or whose touch position lies off the grid is dropped, and the
// search for the next E0 04 goes on from the byte after the dropped lead, so
// a lost or stray byte costs one frame, not all that follow.
class FrameScanner {
public:
    // Takes one byte; true when it completes a frame that fits (then *out).
    bool Push(BYTE b, PanelFrame* out);
    // Frames that had the lead but did not fit.
    unsigned Dropped() const { return m_dropped; }

private:
    void Shift();
    BYTE m_buf[kFrameSize] = {};
    int m_count = 0;
    unsigned m_dropped = 0;
};

// Whether a complete frame is one the launcher acts on.
bool FrameFits(const PanelFrame& f);

// The screen point of a touch cell: x = (49 - p1) * 460 / 48, y = p2 * 220 / 24
// (column 0 is at the right: x 469; row 24 at y 220).
POINT TouchToScreen(BYTE p1, BYTE p2);

// The volume level the device has been brought to, against the level the
// knob reports. One report moves the device one step at most; the knob's
// count wraps between 36 and 0, and a report right after a wrap starts from
// the middle (15).
class VolumeFollower {
public:
    // +1: one volume-up tap; -1: one volume-down tap; 0: nothing.
    int Step(BYTE level);
    BYTE Reached() const { return m_reached; }

private:
    BYTE m_reached = 0xFF;  // none yet
    bool m_upWrap = false;
    bool m_downWrap = false;
};

}  // namespace keyhost
