// The handwriting pad program.
#include <memory>

#include "pad_app.h"

namespace {

class CPenpadApp : public CWinApp {
public:
    CPenpadApp() : CWinApp(u"Scrivel") {}
    BOOL InitInstance() override {
        penpad::CMainFrame* frame = nullptr;
        // A false return ends the program before its message loop, with m_frame still empty.
        if (!penpad::StartPad(&frame)) return FALSE;
        m_frame.reset(frame);
        m_pMainWnd = frame;
        return TRUE;
    }
    int ExitInstance() override {
        // The plain pointer is cleared first, so it never refers to a frame already deleted.
        m_pMainWnd = nullptr;
        m_frame.reset();
        return CWinApp::ExitInstance();
    }

private:
    std::unique_ptr<penpad::CMainFrame> m_frame;
};

CPenpadApp theApp;

}  // namespace

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
