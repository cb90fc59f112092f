// Map positions (1/100,000 degree, x east, y north) to the pixels of one view
// rectangle and back: a flat step, an optional turn about the view centre and
// an optional fixed perspective that shrinks the far (upper) part of the map.
#pragma once

#include "windows.h"

class CMapProjection {
public:
    CMapProjection();

    void SetViewRect(const RECT& r) { m_View = r; }
    const RECT& GetViewRect() const { return m_View; }
    void SetCenter(POINT c) { m_Center = c; }
    POINT GetCenter() const { return m_Center; }
    void SetHalfSize(int halfWidth, int halfHeight) { m_HalfWidth = halfWidth; m_HalfHeight = halfHeight; }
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
    void FlatStep(POINT& p) const;
    void RotateStep(POINT& p) const;
    void PerspectiveStep(POINT& p) const;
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
    int Cx() const { return (m_View.left + m_View.right) / 2; }
    int Cy() const { return (m_View.top + m_View.bottom) / 2; }
    int Hw() const { return (m_View.right - m_View.left) / 2; }
    int Hh() const { return (m_View.bottom - m_View.top) / 2; }

    RECT m_View;
    RECT m_Visible;
    RECT m_Extended;
    POINT m_Center;
    int m_HalfWidth;
    int m_HalfHeight;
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
