// Sine and cosine of an angle in degrees, from a table of whole degrees with
// linear interpolation. Used to move the map centre along the turned screen
// axes when the map is panned with the direction keys.
#pragma once

class CTrigTable {
public:
    CTrigTable() = default;
    virtual ~CTrigTable() = default;

    float Sin(float degrees) const;
    float Cos(float degrees) const;

private:
    static float Lookup(const int* table, float a);
};
