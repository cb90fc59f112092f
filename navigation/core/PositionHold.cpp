/*
 * Filters each incoming car record against the speed and the values kept from the previous call.
 * In modes 1 and 5 a standing car gets the kept heading and moving 0, while a followed one takes
 * its new heading only from speed 15 up. Whatever the mode, the headings put out become the kept
 * ones.
 */
#include "PositionHold.h"

#include "GpsReceiver.h"
#include "RoadNetwork.h"

int CPositionHold::SpeedKmh() {
    if (m_speedFn) return m_speedFn(m_speedCtx);
    if (m_receiver) return GpsSpeedKmh(m_receiver->GetFix());
    return 0;
}

CarDisplayRecord CPositionHold::Filter(const CarDisplayRecord& in, bool follow, int mode) {
    int speed = SpeedKmh();
    if (!m_haveKept) {
        m_keptHeading = in.heading;
        m_keptHeading2 = in.heading2;
        m_haveKept = true;
    }
    CarDisplayRecord out = in;
    out.moving = 1;
    if (mode == 1 || mode == 5) {
        int gap = 0;
        if (m_haveLast) gap = DistanceEstimate(in.newX - m_lastX, in.newY - m_lastY) * 9 / 10;
        // The gap runs from the last followed position: an estimate of 5 gives 5 * 9 / 10 = 4 and
        // still holds, 6 gives 5 and does not.
        if (speed <= 0 && m_prevSpeed <= 0 && gap <= 4) {
            out.shownX = out.newX = in.newX;
            out.shownY = out.newY = in.newY;
            out.heading = m_keptHeading;
            out.heading2 = m_keptHeading2;
            out.moving = 0;
        } else if (follow) {
            m_lastX = in.newX;
            m_lastY = in.newY;
            m_haveLast = true;
            out.shownX = out.newX = in.newX;
            out.shownY = out.newY = in.newY;
            if (speed < 15) {
                out.heading = m_keptHeading;
                out.heading2 = m_keptHeading2;
            } else {
                out.heading = out.heading2 = in.heading;
            }
            out.moving = 1;
        }
    }
    m_keptHeading = out.heading;
    m_keptHeading2 = out.heading2;
    m_prevSpeed = speed;
    return out;
}
