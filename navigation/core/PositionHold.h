// Keeps the car symbol still while the car stands and its heading steady
// while it crawls, between GPS fixes.
#pragma once

#include <cstdint>

class CGpsReceiver;

struct CarDisplayRecord {
    int32_t shownX, shownY;
    int32_t newX, newY;
    int32_t heading;
    int32_t heading2;
    uint8_t moving;
};

class CPositionHold {
public:
    explicit CPositionHold(CGpsReceiver* receiver = nullptr) : m_receiver(receiver) {}
    virtual ~CPositionHold() = default;
    CarDisplayRecord Filter(const CarDisplayRecord& in, bool follow, int naviMode);
    // The speed source; by default the receiver's published fix.
    void SetSpeedSource(int (*fn)(void*), void* ctx) { m_speedFn = fn; m_speedCtx = ctx; }

private:
    int SpeedKmh();
    CGpsReceiver* m_receiver;
    int (*m_speedFn)(void*) = nullptr;
    void* m_speedCtx = nullptr;
    bool m_haveLast = false;
    int32_t m_lastX = -1, m_lastY = -1;
    bool m_haveKept = false;
    int32_t m_keptHeading = -1, m_keptHeading2 = -1;
    int m_prevSpeed = 0;
};
