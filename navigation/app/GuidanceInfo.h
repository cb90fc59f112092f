// The records guidance hands to the screens and to the voice prompts: the
// display record of the next manoeuvre and the prompt of the voice thread.
#pragma once

#include <cstdint>

struct GuidanceInfo {
    int32_t distance = 0;         // to the next manoeuvre, or to the leg end when the destination comes next
    char roadName[100] = {};      // Big5: the road the car is on
    char nextRoadName[100] = {};  // Big5: the road after the next manoeuvre, or the arrival text
    int32_t routeIndex = 0;       // route item of the car
    int32_t displayCode = 0;      // display code of the next manoeuvre; 10 when the destination comes next
    char roadBranch[50] = {};     // Big5 junction texts of the next manoeuvre
    char freewayBranch[100] = {};
};

struct PromptRecord {
    int32_t level = 0;      // 0-6, the "Level%d.wav" file; 5 also for way points and the wrong way
    int32_t direction = 0;  // the "Dir%d.wav" code; 30 and more: a way point (code mod 10 is the turn)
    int32_t gap = 0;        // hundreds of units to the following manoeuvre
    int32_t next = 0;       // direction code of the following manoeuvre
    uint8_t then = 0;       // 1: the following manoeuvre is said in the same prompt
};
