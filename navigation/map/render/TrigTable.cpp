#include "TrigTable.h"

#include <cmath>

namespace {

// round(sin(i degrees) * 10^7) for i = 0 .. 180.
struct DegreeTable {
    int v[181];
    DegreeTable() {
        for (int i = 0; i <= 180; ++i)
            v[i] = static_cast<int>(std::lround(std::sin(i * 3.14159265358979323846 / 180.0) * 1e7));
    }
};

const DegreeTable& SinTable() {
    static const DegreeTable t;
    return t;
}

// The cosine table holds the sine values; it is read at a + 90.
const DegreeTable& CosTable() {
    static const DegreeTable t;
    return t;
}

// Folds into [0, 360). fmod keeps a huge angle from looping for ever, and a
// tiny negative angle that rounds up to 360 in single precision counts as 0
// (reading it as 360 would index one entry past the table).
bool Fold(float& a) {
    if (!std::isfinite(a)) return false;
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f || a < 0) a = 0;
    return true;
}

}  // namespace

float CTrigTable::Lookup(const int* table, float a) {
    bool negate = false;
    if (a >= 180.0f) {
        a -= 180.0f;
        negate = true;
    }
    int k = static_cast<int>(a);
    if (k > 179) k = 179;
    if (k < 0) k = 0;
    int v = table[k] + static_cast<int>((a - static_cast<float>(k)) * static_cast<float>(table[k + 1] - table[k]));
    float r = static_cast<float>(v) * 1e-7f;
    return negate ? -r : r;
}

float CTrigTable::Sin(float a) const {
    if (!Fold(a)) return 0.0f;
    return Lookup(SinTable().v, a);
}

float CTrigTable::Cos(float a) const {
    if (!Fold(a)) return 0.0f;
    a += 90.0f;
    if (a >= 360.0f) a -= 360.0f;
    return Lookup(CosTable().v, a);
}
