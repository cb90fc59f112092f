// A shared library with an application object of its own, as the graphics
// resource library has: it must keep its own instance and leave the
// program's application object in place.
#include "afx.h"

namespace {
class LibraryApp : public CWinApp {};
LibraryApp theLibraryApp;
}  // namespace

extern "C" __attribute__((visibility("default"))) CWinApp* LibraryAppObject() { return &theLibraryApp; }
extern "C" __attribute__((visibility("default"))) HINSTANCE LibraryModule() { return CE_THIS_MODULE; }
