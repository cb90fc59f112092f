/*
 * Bytes gather in a buffer whose start is kept a possible frame head, and FrameFits decides
 * whether six become a frame. The touch mapping keeps no state. The volume follower carries its
 * level and wrap marks between calls.
 */
#include "input_protocol.h"

#include <cstring>

namespace keyhost {

bool FrameFits(const PanelFrame& f) {
    if (f.type == kTypeTouch) return f.p1 <= kTouchLastColumn && f.p2 <= kTouchLastRow;
    return f.type == kTypeVolume;
}

void FrameScanner::Shift() {
    // At m_count 0 the length would wrap to a huge size_t.
    std::memmove(m_buf, m_buf + 1, static_cast<size_t>(m_count - 1));
    --m_count;
}

bool FrameScanner::Push(BYTE b, PanelFrame* out) {
    m_buf[m_count++] = b;
    for (;;) {
        if (m_count >= 1 && m_buf[0] != kFrameLead) {
            Shift();
            continue;
        }
        if (m_count >= 2 && m_buf[1] != kFrameSecond) {
            Shift();
            continue;
        }
        if (m_count < kFrameSize) return false;
        PanelFrame f{m_buf[2], m_buf[3], m_buf[4], m_buf[5]};
        if (FrameFits(f)) {
            m_count = 0;
            if (out) *out = f;
            return true;
        }
        // Part of a cut frame followed by the next one looks like this: look
        // for a lead inside it before giving its bytes up.
        ++m_dropped;
        // E0 04 A0 0A E0 04 fails on its row, leaving E0 04 to continue.
        Shift();
    }
}

POINT TouchToScreen(BYTE p1, BYTE p2) {
    const int col = p1, row = p2;
    return POINT{(49 - col) * 460 / 48, row * 220 / 24};
}

int VolumeFollower::Step(BYTE level) {
    if (m_reached == 0xFF) m_reached = level;
    // After reaching 36, a report of 16 restarts at 15 and steps up to 16.
    if (m_upWrap && level == 16) m_reached = 15;
    m_upWrap = false;
    if (m_downWrap && level == 14) m_reached = 15;
    m_downWrap = false;
    if (m_reached < level) {
        ++m_reached;
        if (m_reached == 36) m_upWrap = true;
        return +1;
    }
    if (m_reached > level) {
        --m_reached;
        if (m_reached == 0) m_downWrap = true;
        return -1;
    }
    return 0;
}

}  // namespace keyhost
