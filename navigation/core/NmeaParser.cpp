// NMEA 0183 sentences into the working fix. Every parser checks the checksum
// and reads all of its fields into locals first, so that a refused sentence
// leaves the record exactly as it was.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "GpsReceiver.h"
#include "base/ce_debug.h"

namespace {

constexpr size_t kFieldMax = 32;  // longer fields are not NMEA; the sentence is refused

struct FieldReader {
    const WCHAR* cur;
    bool bad = false;
    WCHAR buf[kFieldMax];
    explicit FieldReader(const WCHAR* s) : cur(s) {}
    const WCHAR* Next() {
        bool over = false;
        if (!cur) {
            buf[0] = 0;
        } else {
            cur = CGpsReceiver::NextField(cur, buf, kFieldMax, &over);
        }
        if (over) bad = true;
        return buf;
    }
};

int HexDigit(WCHAR c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A decimal integer from the start of the field (sign allowed), 0 when empty;
// clamped so that a long run of digits cannot overflow.
int32_t FieldToInt(const WCHAR* t) {
    int64_t v = 0;
    bool neg = false;
    if (*t == '-' || *t == '+') neg = *t++ == '-';
    while (*t >= '0' && *t <= '9') {
        v = v * 10 + (*t++ - '0');
        if (v > 0x7fffffff) v = 0x7fffffff;
    }
    return int32_t(neg ? -v : v);
}

int16_t ToInt16(int32_t v) { return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// The largest magnitude a coordinate, speed or course field may have: well
// beyond any a receiver sends (dddmm.mmmm stays below 18100), and small
// enough that every integer made from it below holds it.
constexpr float kFieldLimit = 1.0e6f;
bool InLimit(float v) { return v > -kFieldLimit && v < kFieldLimit; }

// ddmm.mmmm / dddmm.mmmm in single precision, as the receiver has always
// rounded it; degrees returned separately for the window test. The caller
// has checked the value with InLimit.
int32_t PositionOf(float v, int& degrees) {
    int d = int(v * 0.01f);
    float m = v - float(d) * 100.0f;
    float value = float(d) + m * 0.016666668f;
    degrees = d;
    return int32_t(value * 100000.0f);
}

bool Starts(const WCHAR* t, char c) { return t[0] == WCHAR(c); }

}  // namespace

const WCHAR* CGpsReceiver::NextField(const WCHAR* cursor, WCHAR* out, size_t outSize, bool* overlong) {
    if (outSize) out[0] = 0;
    if (overlong) *overlong = false;
    if (!cursor || !*cursor) return nullptr;
    size_t n = 0;
    const WCHAR* p = cursor;
    while (*p && *p != ',' && *p != '*') {
        if (n + 1 < outSize) out[n++] = *p;
        else if (overlong) *overlong = true;
        ++p;
    }
    if (outSize) out[n] = 0;
    if (*p == '*') {
        // The checksum is not a field: the sentence's fields end here.
        while (*p) ++p;
        return p;
    }
    return *p ? p + 1 : p;
}

float CGpsReceiver::FieldToFloat(const WCHAR* text) {
    char buf[kFieldMax];
    size_t n = 0;
    while (text[n] && n + 1 < sizeof buf && text[n] < 0x80) {
        buf[n] = char(text[n]);
        ++n;
    }
    buf[n] = 0;
    double d = n ? std::strtod(buf, nullptr) : 0.0;
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return 0.0f;
    return float(d);
}

bool CGpsReceiver::VerifyChecksum(const WCHAR* s) {
    size_t len = 0;
    while (s[len]) ++len;
    if (len < 4) return false;
    unsigned x = 0;
    for (const WCHAR* p = s + 1; *p && *p != '*'; ++p) x ^= unsigned(*p) & 0xFF;
    int hi = HexDigit(s[len - 2]), lo = HexDigit(s[len - 1]);
    if (hi < 0 || lo < 0) return false;
    return unsigned(hi * 16 + lo) == x;
}

void CGpsReceiver::ResetFix(GpsFixRecord& r) {
    r.rmcSeen = r.ggaSeen = r.gsvComplete = r.propSeen = r.gsaSeen = 0;
    r.propFlagA = r.propFlagB = 0;
    for (auto& v : r.propValues) v = 0;
    r.x = r.y = -1;
    r.date = r.time = -1;
    r.valid = 0;
    r.speed = 0.0f;
    r.course = -1.0f;
    r.ggaX = r.ggaY = -1;
    r.altitude = -1.0f;
    r.satsUsed = -1;
    r.ggaTime = -1;
    r.quality = -1;
    for (auto& v : r.prnUsed) v = 0;
    r.satsInView = -1;
    if (m_satStale) {
        for (int i = 0; i < GPS_SAT_RESET; ++i)
            r.satPrn[i] = r.satElevation[i] = r.satAzimuth[i] = r.satSnr[i] = -1;
        m_satStale = false;
    }
}

// hhmmss from the digits before the decimal point; the fraction is dropped
// without rounding (235959.999 stays in second 59).
static int32_t TimeOf(const WCHAR* t) { return FieldToInt(t); }

bool CGpsReceiver::ParseRMC(const WCHAR* s) {
    if (!VerifyChecksum(s)) {
        OutputDebugStringW(u"---GPRMC Error in CheckSum\r\n");
        return false;
    }
    FieldReader f(s);
    f.Next();
    int32_t time = TimeOf(f.Next());
    WCHAR status = f.Next()[0];
    int latDeg, lonDeg;
    float lat = FieldToFloat(f.Next());
    if (!InLimit(lat)) return false;
    int32_t y = PositionOf(lat, latDeg);
    if (latDeg < 21 || latDeg > 26) return false;
    if (!Starts(f.Next(), 'N')) return false;
    float lon = FieldToFloat(f.Next());
    if (!InLimit(lon)) return false;
    int32_t x = PositionOf(lon, lonDeg);
    if (lonDeg < 119 || lonDeg > 122) return false;
    if (!Starts(f.Next(), 'E')) return false;
    float speed = FieldToFloat(f.Next());
    float course = FieldToFloat(f.Next());
    // Both become whole numbers (km/h, degrees) further on.
    if (!InLimit(speed) || !InLimit(course)) return false;
    int32_t date = FieldToInt(f.Next());
    f.Next();
    f.Next();
    f.Next();
    if (f.bad) return false;

    GpsFixRecord& r = m_work;
    r.valid = status == 'A';
    r.rmcSeen = 1;
    r.x = x;
    r.y = y;
    r.time = time;
    r.date = date;
    r.speed = speed;
    if (!m_haveLastCourse) {
        m_lastCourse = course;
        m_haveLastCourse = true;
    }
    if (GpsSpeedKmh(speed) >= 15) m_lastCourse = course;
    r.course = m_lastCourse;
    return true;
}

bool CGpsReceiver::ParseGGA(const WCHAR* s) {
    if (!VerifyChecksum(s)) return false;
    FieldReader f(s);
    f.Next();
    int32_t time = TimeOf(f.Next());
    int deg;
    float lat = FieldToFloat(f.Next());
    if (!InLimit(lat)) return false;
    int32_t y = PositionOf(lat, deg);
    if (!Starts(f.Next(), 'N')) return false;
    float lon = FieldToFloat(f.Next());
    if (!InLimit(lon)) return false;
    int32_t x = PositionOf(lon, deg);
    if (!Starts(f.Next(), 'E')) return false;
    int32_t quality = FieldToInt(f.Next());
    int32_t sats = FieldToInt(f.Next());
    f.Next();
    float alt = FieldToFloat(f.Next());
    for (int i = 0; i < 6; ++i) f.Next();
    if (f.bad) return false;
    GpsFixRecord& r = m_work;
    r.ggaSeen = 1;
    r.altitude = alt;
    r.satsUsed = sats;
    r.quality = quality;
    r.ggaX = x;
    r.ggaY = y;
    r.ggaTime = time;
    return true;
}

bool CGpsReceiver::ParseGSA(const WCHAR* s) {
    if (!VerifyChecksum(s)) {
        OutputDebugStringW(u"---GPGSA Error in CheckSum\r\n");
        return false;
    }
    FieldReader f(s);
    f.Next();
    f.Next();
    f.Next();
    int16_t prn[GPS_USED_PRNS];
    for (auto& p : prn) p = ToInt16(FieldToInt(f.Next()));
    if (f.bad) return false;
    std::memcpy(m_work.prnUsed, prn, sizeof prn);
    m_work.gsaSeen = 1;
    return true;
}

bool CGpsReceiver::ParseGSV(const WCHAR* s) {
    if (!VerifyChecksum(s)) {
        OutputDebugStringW(u"---GPGSV Error in CheckSum\r\n");
        return false;
    }
    FieldReader f(s);
    f.Next();
    int32_t total = FieldToInt(f.Next());
    int32_t msg = FieldToInt(f.Next());
    int32_t inView = FieldToInt(f.Next());
    int16_t sat[4][4];
    for (auto& g : sat)
        for (auto& v : g) v = ToInt16(FieldToInt(f.Next()));
    if (f.bad) return false;
    // The tables hold messages 1..9; anything else would land outside them.
    if (total < 1 || total > 9 || msg < 1 || msg > 9) return false;
    GpsFixRecord& r = m_work;
    r.satsInView = ToInt16(inView);
    for (int i = 0; i < 4; ++i) {
        int slot = 4 * (msg - 1) + i;
        r.satPrn[slot] = sat[i][0];
        r.satElevation[slot] = sat[i][1];
        r.satAzimuth[slot] = sat[i][2];
        r.satSnr[slot] = sat[i][3];
    }
    if (msg == total) {
        r.gsvComplete = 1;
        m_satStale = true;
    }
    return true;
}

bool CGpsReceiver::ParseProprietary(const WCHAR* s) {
    if (!VerifyChecksum(s)) {
        OutputDebugStringW(u"---PKODG,14 Error in CheckSum\r\n");
        return false;
    }
    FieldReader f(s);
    f.Next();
    f.Next();
    int32_t a = FieldToInt(f.Next());
    int32_t b = FieldToInt(f.Next());
    f.Next();
    int32_t v[5];
    for (auto& x : v) x = FieldToInt(f.Next());
    f.Next();
    if (f.bad) return false;
    GpsFixRecord& r = m_work;
    r.propFlagA = a != 0;
    r.propFlagB = b != 0;
    std::memcpy(r.propValues, v, sizeof v);
    r.propSeen = 1;
    return true;
}

void CGpsReceiver::Widen(const char* line, size_t len, WideLine& out) {
    // The line is ASCII on every receiver; bytes above 0x7F are kept as they
    // are, which is what code page 950 does for the ASCII range.
    size_t n = len < size_t(kLineMax) ? len : size_t(kLineMax);
    for (size_t i = 0; i < n; ++i) out[i] = WCHAR(uint8_t(line[i]));
    out[n] = 0;
}

bool CGpsReceiver::Dispatch(const char* line, size_t len) {
    if (len < 6 || line[0] != '$') return false;
    WideLine w;
    Widen(line, len, w);
    const char* k = line + 3;
    size_t rest = len - 3;
    auto is = [&](const char* name) {
        size_t l = std::strlen(name);
        return rest >= l && std::memcmp(k, name, l) == 0;
    };
    if (is("GGA")) return ParseGGA(w) && m_work.ggaSeen;
    if (is("RMC")) return ParseRMC(w) && m_work.rmcSeen;
    if (is("GSA")) return ParseGSA(w) && m_work.gsaSeen;
    if (is("GSV")) return ParseGSV(w) && m_work.gsvComplete;
    if (is("ODG,14") || is("OEM,3")) return ParseProprietary(w) && m_work.propSeen;
    return false;
}
