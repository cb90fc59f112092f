// Checks the road network of a map data set as the program reads it (through
// the map database and its road network reader): every connection must name
// a link that exists, be listed back by that link, and meet it at the same
// node; and the network should be one strongly connected whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMapData;

namespace mapcheck {

struct NetCheckReport {
    long cells = 0;            // cells with road links
    long links = 0;
    long connections = 0;      // entries other than the link's own (entry 0)
    long pastCount = 0;        // entries naming a link past the cell's link count
    long missingCell = 0;      // entries stepping off the grid or into a cell without roads
    long oneSided = 0;         // entries the connected link does not list back
    long nodeMismatch = 0;     // entries whose shared node lies elsewhere on the other link
    long badSelfEntry = 0;     // entry 0 that is not the link itself at this end
    long badNodeIndex = 0;     // link nodes past the cell's node count
    long badBorderSide = 0;    // a side with a cell step but not exactly two entries
    long travelStates = 0;     // link ends a car may enter by (one-way links have one)
    long largestFree = 0;      // of them in the largest strongly connected part, turn flags ignored
    long largestTurns = 0;     // the same obeying the turn flags
    long linksInLargestFree = 0;
    std::vector<std::string> samples;  // the first faults, in words

    long Faults() const {
        return pastCount + missingCell + oneSided + nodeMismatch + badSelfEntry + badNodeIndex + badBorderSide;
    }
    double ShareFree() const { return travelStates ? double(largestFree) / double(travelStates) : 0; }
    double ShareTurns() const { return travelStates ? double(largestTurns) / double(travelStates) : 0; }
};

// Reads every cell of an opened map database. maxSamples faults are
// described in samples.
void CheckNetwork(CMapData& map, NetCheckReport& report, size_t maxSamples = 12);

std::string FormatReport(const NetCheckReport& report);

}  // namespace mapcheck
