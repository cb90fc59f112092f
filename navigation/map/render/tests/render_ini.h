/*
 * Builds the layout and style settings as ini text, so that tests can rely on known visibility,
 * scales, widths and colours. Both functions only return strings; the caller has to store them
 * where the renderer reads them.
 */
#pragma once

#include <map>
#include <string>

namespace rendertest {

// Layout: everything shown and labelled at every zoom, but for the keys
// given their own value list.
inline std::string LayoutIni(const std::map<std::string, std::string>& own = {}) {
    const char* names[] = {"Water", "Road", "County", "Town", "RailRoad", "Place", "Shape", "Self", "RoadIcon",
                           "FreeWay", "FastWay", "ProvWay", "HsienWay", "ImportantWay", "CountryWay", "NormalWay",
                           "AlleyWay", "NoClass", "Goverment", "Aid", "Bank", "School", "Entertain", "Restarant",
                           "Traffic", "PlaceName", "OtherPlace"};
    // The ten scales run from the widest view to the closest, in step with the ten flags per key.
    // Zoom index 9 takes 25, from which the zoom test expects a half height of 3 * 25 = 75.
    std::string s = "ZoomScale = 12000, 6000, 3000, 1500, 800, 400, 200, 100, 50, 25\r\n";
    for (const char* n : names)
        for (const char* kind : {"Layer", "Text"}) {
            std::string key = std::string(kind) + n;
            // The lookup uses the full key, such as TextRoad; an entry in own that matches no
            // generated key is ignored.
            auto it = own.find(key);
            s += key + " = " + (it == own.end() ? "1,1,1,1,1,1,1,1,1,1" : it->second) + "\r\n";
        }
    s += "POI_NotShowName = 0\r\nPOI_RATIO200M_TYPE = 0\r\nPOI_RATIO2KM_TYPE = 0\r\nPOI_RATIO10KM_TYPE = 0\r\n";
    return s;
}

// Styles with a distinct pure colour for the freeway and the path.
inline std::string ResourceIni() {
    // Adjacent literals join without a separator, so each setting needs its own line end. Pixel
    // tests compare against the freeway and path colours exactly.
    return "ColorFreeWayDay = 255,0,0\r\nColorSpeedRoadDay = 250,200,60\r\nColorProvRoadDay = 255,230,90\r\n"
           "ColorHsienRoadDay = 255,240,150\r\nColorImportantRoadDay = 255,255,200\r\nColorCountryRoadDay = 250,250,250\r\n"
           "ColorNormalRoadDay = 245,245,245\r\nColorAlleyDay = 240,240,240\r\nColorCountryDay = 160,110,160\r\n"
           "LineWidthDay = 7,6,5,4,4,3,2,1,1,2,2\r\n"
           "ZOOM_20KM = 1,1,1,1,1,1,1,1,1,1,1\r\nZOOM_10KM = 1,1,1,1,1,1,1,1,1,1,1\r\nZOOM_5KM = 2,1,1,1,1,1,1,1,1,1,1\r\n"
           "ZOOM_1KM = 3,2,2,2,2,1,1,1,1,1,1\r\nZOOM_400M = 4,3,3,3,2,2,2,1,1,1,1\r\n"
           "ZOOM_200M = 5,4,4,3,3,3,2,2,1,1,1\r\nZOOM_150M = 6,5,5,4,4,3,3,2,1,1,1\r\n"
           "ZOOM_100M = 7,6,6,5,5,4,4,3,1,1,1\r\nZOOM_50M = 9,8,7,6,6,5,5,4,1,1,1\r\nZOOM_25M = 12,11,10,9,9,8,7,6,1,1,1\r\n"
           "BkColorDayStart = 238,234,222\r\nBkColorNightStart = 30,34,48\r\n"
           "ColorParkDay = 170,220,160\r\nColorSchoolDay = 240,210,200\r\nColorWaterDay = 150,190,240\r\n"
           "ColorPath = 0,0,255\r\nTextColorRoadDay = 40,40,40\r\nTextColorPlaceDay = 20,20,120\r\n";
}

}  // namespace rendertest
