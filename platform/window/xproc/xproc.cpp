/*
 * Keeps the installed backend in one atomic pointer for the whole process and hides it from a
 * thread that has marked itself, which gets null instead.
 */
#include "ce_xproc.h"

#include <atomic>

#include "../../display/ce_display.h"

namespace ce::xproc {
namespace {
std::atomic<Peers*> g_peers{nullptr};
thread_local bool t_backend = false;
}  // namespace

void SetPeers(Peers* peers) { g_peers = peers; }

Peers* ActivePeers() {
    if (t_backend) return nullptr;
    // Called for its side effect: making the display may install the peers, so the load has to
    // come after it.
    ce::display::Current();
    return g_peers.load();
}

void MarkBackendThread() { t_backend = true; }

}  // namespace ce::xproc
