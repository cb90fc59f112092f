/*
 * Keeps one opener per screen in a table indexed by the enum value and sends each open request
 * through it. Two further callables answer the user point queries, and until they are set the
 * store reads as empty. Registering again replaces the earlier callable.
 */
#include "NaviDialogs.h"

#include <string>

#include "base/ce_debug.h"

namespace {

ScreenOpener g_Openers[static_cast<int>(NaviScreen::kCount)];
std::function<int()> g_SelfPointCount;
std::function<bool(int, int, int&, int&, CString&)> g_SelfPointOf;

// Indexed by the enum value: the names must stay in the order of NaviScreen, and a new screen
// needs its own here.
const char* Name(NaviScreen s) {
    static const char* const kNames[] = {"main menu",       "system settings", "GPS status",
                                         "route method",    "route points",    "user point edit",
                                         "user point list", "nearby places"};
    return kNames[static_cast<int>(s)];
}

}  // namespace

void SetScreenOpener(NaviScreen screen, ScreenOpener opener) {
    // An empty opener takes the screen out again, since OpenScreen tests the slot before calling
    // it.
    if (screen >= NaviScreen::kMainMenu && screen < NaviScreen::kCount) g_Openers[static_cast<int>(screen)] = std::move(opener);
}

INT_PTR OpenScreen(NaviScreen screen, CWnd* parent, const ScreenArgs& args) {
    if (screen < NaviScreen::kMainMenu || screen >= NaviScreen::kCount) return -1;
    if (const ScreenOpener& open = g_Openers[static_cast<int>(screen)]) return open(parent, args);
    OutputDebugStringA((std::string("Main window: the ") + Name(screen) + " screen is not part of this program; refused\r\n").c_str());
    return -1;
}

void SetSelfPointSource(std::function<int()> count, std::function<bool(int, int, int&, int&, CString&)> of) {
    g_SelfPointCount = std::move(count);
    g_SelfPointOf = std::move(of);
}

int SelfPointCount() { return g_SelfPointCount ? g_SelfPointCount() : 0; }

bool SelfPointOf(int group, int index, int& x, int& y, CString& name) {
    return g_SelfPointOf && g_SelfPointOf(group, index, x, y, name);
}
