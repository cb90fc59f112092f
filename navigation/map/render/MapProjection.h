// Map positions (1/100,000 degree, x east, y north) to the pixels of one view
// rectangle and back: a flat step, an optional turn about the view centre and
// an optional fixed perspective that shrinks the far (upper) part of the map.
#pragma once

#include <cstdint>

#include "windows.h"

class CMapProjection {
public:
    CMapProjection();

    void SetViewRect(const RECT& r) { m_View = r; }
    const RECT& GetViewRect() const { return m_View; }
    void SetCenter(POINT c) { m_Center = c; }
    POINT GetCenter() const { return m_Center; }
    void SetHalfSize(int halfWidth, int halfHeight) {
        m_HalfWidth = halfWidth;
        m_HalfHeight = halfHeight;
        m_InvHalfWidth = halfWidth ? 1.0 / halfWidth : 0.0;
        m_InvHalfHeight = halfHeight ? 1.0 / halfHeight : 0.0;
    }
    int GetHalfWidth() const { return m_HalfWidth; }
    int GetHalfHeight() const { return m_HalfHeight; }

    void SetRotation(int degrees);
    int GetRotation() const { return m_Angle; }
    int GetSine() const { return m_Sin; }
    int GetCosine() const { return m_Cos; }

    void SetPerspective(bool on);
    bool HasPerspective() const { return m_Perspective != 0; }
    POINT GetVanishingPoint() const { return m_Vanish; }

    void UpdateBox();
    // The box every drawer culls against: left x, top y, right x, bottom y.
    const RECT& GetVisibleBox() const { return m_Perspective ? m_Extended : m_Visible; }
    const RECT& GetFlatBox() const { return m_Visible; }
    const RECT& GetExtendedBox() const { return m_Extended; }

    void WorldToScreen(POINT& p) const;
    void ScreenToWorld(POINT& p) const;
    void WorldToScreen(POINT* pts, int n) const;
    // Inline everywhere: it is the step of every shape point of the view.
    [[gnu::always_inline]] void FlatStep(POINT& p) const {
        FlatStepX(p);
        FlatStepY(p);
    }
    // Its two halves: x and y do not mix.
    [[gnu::always_inline]] void FlatStepX(POINT& p) const {
        p.x = Cx() + MulDivInv(static_cast<int64_t>(p.x) - m_Center.x, Hw(), m_HalfWidth, m_InvHalfWidth);
    }
    [[gnu::always_inline]] void FlatStepY(POINT& p) const {
        p.y = Cy() - MulDivInv(static_cast<int64_t>(p.y) - m_Center.y, Hh(), m_HalfHeight, m_InvHalfHeight);
    }
    void RotateStep(POINT& p) const;
    static constexpr int kScaleRows = 8192;
    // Inline: a bird-view frame takes it for every corner of every road quad
    // and joint.
    void PerspectiveStep(POINT& p) const {
        const PerspectiveRow row = RowOf(p.y);
        p.x = PerspectiveX(p.x, row);
        p.y = row.y;
    }
    // The perspective step of the points of one row in two halves: the row's
    // scale and screen row once, then each point's x.
    struct PerspectiveRow {
        float k;
        int y;
    };
    PerspectiveRow RowOf(int y) const {
        const int d = m_Vanish.y - y;
        float k;
        if (d <= -70) {
            k = 300.0f / 10.0f;
        } else if (d - (-70) < kScaleRows) {
            k = m_Scales[d + 70];
        } else {
            k = 300.0f / static_cast<float>(d + 80);
        }
        return {k, m_View.bottom - static_cast<int>(static_cast<float>(d) * k)};
    }
    int PerspectiveX(int x, const PerspectiveRow& row) const {
        return m_Vanish.x + static_cast<int>(static_cast<float>(x - m_Vanish.x) * row.k);
    }
    void FlatStep(POINT* pts, int n) const;
    void RotateStep(POINT* pts, int n) const;
    void PerspectiveStep(POINT* pts, int n) const;
    void InverseFlatStep(POINT& p) const;
    void InverseRotateStep(POINT& p) const;
    void InversePerspectiveStep(POINT& p) const;

    bool IsOutsideView(POINT p) const;
    bool IsSegmentOutside(POINT a, POINT b) const;
    bool IsBoxOutsideScreen(POINT minCorner, POINT maxCorner) const;

private:
    // (a * b) / d truncated, as the 64-bit division gives it, by way of the
    // divisor's reciprocal (inv, set with the divisor): the estimate is within
    // one or two of the quotient and the remainder settles the rest, at the
    // cost of two multiplications. Map units times pixels outgrow 32 bits.
    [[gnu::always_inline]] static int32_t MulDivInv(int64_t a, int64_t b, int64_t d, double inv) {
        if (d <= 0) return d == 0 ? 0 : static_cast<int32_t>((a * b) / d);
        const int64_t n = a * b;
        int64_t q = static_cast<int64_t>(static_cast<double>(n) * inv);
        int64_t r = n - q * d;
        if (n >= 0) {
            while (r < 0) --q, r += d;
            while (r >= d) ++q, r -= d;
        } else {
            while (r > 0) ++q, r -= d;
            while (r <= -d) --q, r += d;
        }
        return static_cast<int32_t>(q);
    }
    int Cx() const { return (m_View.left + m_View.right) / 2; }
    int Cy() const { return (m_View.top + m_View.bottom) / 2; }
    int Hw() const { return (m_View.right - m_View.left) / 2; }
    int Hh() const { return (m_View.bottom - m_View.top) / 2; }

    const float* m_Scales;  // the perspective scale of a row distance, 300 / (d + 80), from d = -70 on

    RECT m_View;
    RECT m_Visible;
    RECT m_Extended;
    POINT m_Center;
    int m_HalfWidth;
    int m_HalfHeight;
    double m_InvHalfWidth = 0, m_InvHalfHeight = 0;  // of the flat step's divisions
    POINT m_Vanish;
    int m_Angle;
    int m_Sin;
    int m_Cos;
    unsigned char m_Perspective;
};

// Integer screen geometry on 2^18 fixed-point tables; |r| must stay below 8192.
int FixedSin(int r, int degrees);
int FixedCos(int r, int degrees);
POINT OffsetPoint(POINT p, int r, int degrees);
// Direction from b to a in whole degrees, -180 .. 180, 0 along +y, 90 along +x.
int Bearing(POINT a, POINT b);
