#include "GpsPortSearch.h"

#include "NaviMainDlg.h"
#include "NaviState.h"

namespace {

const CE_DLGITEM kSearchItems[] = {
    {u"LISTBOX", u"", WS_VSCROLL | WS_VISIBLE, 10, 10, 300, 150, CGpsPortSearchDlg::IDC_LINES, 0},
    {u"msctls_progress32", u"", WS_VISIBLE, 10, 170, 300, 20, CGpsPortSearchDlg::IDC_PROGRESS, 0},
};
const CE_DLGTEMPLATE kSearchTemplate = {CGpsPortSearchDlg::IDD, u"Dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                        80, 10, 320, 210, kSearchItems, 2, 0};

const CE_DLGITEM kPageItems[] = {
    {u"LISTBOX", u"", WS_VSCROLL | WS_VISIBLE, 5, 5, 300, 180, CPageGpsSetup::IDC_SENTENCES, 0},
    {u"STATIC", u"ComPort", WS_VISIBLE, 315, 5, 70, 20, -1, 0},
    {u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 385, 5, 85, 24, CPageGpsSetup::IDC_PORT, 0},
    {u"STATIC", u"BaudRate", WS_VISIBLE, 315, 35, 70, 20, -1, 0},
    {u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 385, 35, 85, 24, CPageGpsSetup::IDC_BAUD, 0},
    {u"BUTTON", u"搜尋", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 315, 70, 155, 34, CPageGpsSetup::IDC_SEARCH, 0},
    {u"BUTTON", u"開啟", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 315, 110, 155, 34, CPageGpsSetup::IDC_OPEN, 0},
    {u"BUTTON", u"關閉", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 315, 150, 155, 34, CPageGpsSetup::IDC_CLOSE, 0},
};
const CE_DLGTEMPLATE kPageTemplate = {CPageGpsSetup::IDD, u"GPS SETUP", WS_CHILD | WS_VISIBLE, 0, 0, 480, 190,
                                      kPageItems, 8, 0};

const int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 112500};

// The number a port is shown with: port 0 is the tenth.
int ComNumber(int port) { return port == 0 ? 10 : port; }

}  // namespace

// ---- the search ------------------------------------------------------------------------

CGpsPortSearchDlg::CGpsPortSearchDlg(CWnd* parent) : CDialog(&kSearchTemplate, parent) {}

CGpsPortSearchDlg::~CGpsPortSearchDlg() { StopProbe(); }

INT_PTR CGpsPortSearchDlg::ShowModal(int baud) {
    m_Baud = baud;
    return DoModal();
}

void CGpsPortSearchDlg::Add(const CString& line) {
    HWND list = ::GetDlgItem(m_hWnd, IDC_LINES);
    int i = static_cast<int>(::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.GetString())));
    ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

BOOL CGpsPortSearchDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Every search starts at the first port, whatever an earlier one left.
    m_Counter = 1;
    m_Found = -1;
    m_Searching = true;
    m_Ended = false;
    ::SendDlgItemMessage(m_hWnd, IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, kPorts));
    Add(u"Begin Search GPS.....");
    CString rate;
    rate.Format(u"BaudRate = %d ", m_Baud);
    Add(rate);
    SetTimer(kTimerProbe, 1000);
    return TRUE;
}

void CGpsPortSearchDlg::StopProbe() {
    m_Probe.Cancel();
    if (m_Worker.joinable()) m_Worker.join();
}

// The probe listens for seconds: it runs beside the screen, which keeps
// answering, and reports back with WM_PORT_PROBED.
void CGpsPortSearchDlg::OnTimer(UINT_PTR id) {
    if (id != kTimerProbe) return CDialog::OnTimer(id);
    KillTimer(kTimerProbe);
    if (m_Ended) {
        OnOK();
        return;
    }
    if (!m_Searching || m_Counter > kPorts) return;
    ::SendDlgItemMessage(m_hWnd, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(m_Counter), 0);
    int port = m_Counter == kPorts ? 0 : m_Counter;
    if (m_Worker.joinable()) m_Worker.join();
    HWND self = m_hWnd;
    m_Probe.m_listenMs = m_ListenMs;
    m_Worker = std::thread([this, self, port] {
        int r = m_Probe.Probe(port, m_Baud);
        ::PostMessage(self, WM_PORT_PROBED, static_cast<WPARAM>(port), r);
    });
}

BOOL CGpsPortSearchDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg != WM_PORT_PROBED) return CDialog::OnMessage(msg, wp, lp, result);
    *result = 0;
    if (m_Worker.joinable()) m_Worker.join();
    int port = static_cast<int>(wp), r = static_cast<int>(lp);
    static const WCHAR* const kLines[] = {u"COM%d: Open Fail", u"COM%d: Set Configure Fail", u"COM%d: Set_TimeOut Fail",
                                          u"COM%d: Found GPS !!", u"COM%d: Not GPS"};
    CString line;
    line.Format(kLines[r >= 0 && r <= 4 ? r : 4], ComNumber(port));
    Add(line);
    if (r == 3) {
        m_Found = ComNumber(port);
        m_Searching = false;
    } else if (++m_Counter > kPorts) {
        m_Searching = false;
    }
    if (m_Searching) {
        SetTimer(kTimerProbe, 1000);
    } else {
        m_Counter = 1;
        Add(u"End Search GPS port !!");
        // The last line stays in sight for a moment before the search closes.
        m_Ended = true;
        SetTimer(kTimerProbe, 1000);
    }
    return TRUE;
}

void CGpsPortSearchDlg::OnDestroy() {
    KillTimer(kTimerProbe);
    StopProbe();
    CDialog::OnDestroy();
}

// ---- the setup page --------------------------------------------------------------------

CPageGpsSetup::CPageGpsSetup() : CPropertyPage(&kPageTemplate) { m_strCaption = u"GPS SETUP"; }
CPageGpsSetup::~CPageGpsSetup() = default;
CPageGpsSetup* CPageGpsSetup::CreateObject() { return new CPageGpsSetup(); }

int CPageGpsSetup::BaudPosition(int baud) {
    for (int i = 0; i < 8; ++i)
        if (kBauds[i] == baud) return i;
    return 2;
}

int CPageGpsSetup::PortPosition(int port) {
    if (port == 0) return 9;
    return port >= 1 && port <= 9 ? port - 1 : 0;
}

BOOL CPageGpsSetup::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    for (int b : kBauds) {
        CString s;
        s.Format(u"%d", b);
        SendDlgItemMessage(IDC_BAUD, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.GetString()));
    }
    for (int p = 1; p <= 10; ++p) {
        CString s;
        s.Format(u"COM%d", p);
        SendDlgItemMessage(IDC_PORT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.GetString()));
    }
    int baud = g_pGpsReceiver ? g_pGpsReceiver->GetBaudRate() : 4800;
    int port = g_pGpsReceiver ? g_pGpsReceiver->GetPort() : -1;
    SendDlgItemMessage(IDC_BAUD, CB_SETCURSEL, static_cast<WPARAM>(BaudPosition(baud)));
    SendDlgItemMessage(IDC_PORT, CB_SETCURSEL, static_cast<WPARAM>(PortPosition(port)));
    if (g_pGpsReceiver) g_pGpsReceiver->SetListener(m_hWnd);
    return TRUE;
}

void CPageGpsSetup::OnDestroy() {
    if (g_pGpsReceiver) g_pGpsReceiver->ClearListener();
    CPropertyPage::OnDestroy();
}

int CPageGpsSetup::ChosenBaud() const {
    int pos = static_cast<int>(SendDlgItemMessage(IDC_BAUD, CB_GETCURSEL));
    WCHAR text[16] = {};
    if (pos >= 0) SendDlgItemMessage(IDC_BAUD, CB_GETLBTEXT, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(text));
    int v = 0;
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p) v = v * 10 + (*p - u'0');
    return v > 0 ? v : 4800;
}

int CPageGpsSetup::ChosenPort() const {
    int pos = static_cast<int>(SendDlgItemMessage(IDC_PORT, CB_GETCURSEL));
    return PortOfPosition(pos < 0 ? 0 : pos);
}

// Only printable text of a sentence, cut to the sentence limit; the list
// keeps the newest lines.
void CPageGpsSetup::AddSentence(const std::string& s) {
    std::u16string line;
    for (char c : s) {
        if (line.size() >= size_t(kLineMax)) break;
        if (c >= 0x20 && c < 0x7F) line += static_cast<char16_t>(c);
    }
    if (line.empty()) return;
    HWND list = ::GetDlgItem(m_hWnd, IDC_SENTENCES);
    while (::SendMessage(list, LB_GETCOUNT, 0, 0) >= kKeptLines) ::SendMessage(list, LB_DELETESTRING, 0, 0);
    int i = static_cast<int>(::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())));
    ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

BOOL CPageGpsSetup::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg != WM_GPS_SENTENCE) return CPropertyPage::OnMessage(msg, wp, lp, result);
    *result = 0;
    std::string s;
    while (g_pGpsReceiver && g_pGpsReceiver->TakeSentence(s)) AddSentence(s);
    return TRUE;
}

void CPageGpsSetup::Search() {
    if (!g_pGpsReceiver) return;
    g_pGpsReceiver->ClosePort();
    int baud = ChosenBaud();
    CGpsPortSearchDlg dlg(this);
    dlg.m_ListenMs = m_ListenMs;
    if (dlg.ShowModal(baud) != IDOK) return;
    int found = dlg.GetFoundPort();
    if (found < 0) {
        MessageBox(m_hWnd, u"Not Find GPS !!", u"", MB_OK);
        return;
    }
    CString ask;
    ask.Format(u"搜尋到GpsPort COM%d 是否開啟?", found);
    if (MessageBox(m_hWnd, ask, u"", MB_YESNO) == IDNO) return;
    int port = found == 10 ? 0 : found;
    g_pGpsReceiver->SetListener(m_hWnd);
    SendDlgItemMessage(IDC_PORT, CB_SETCURSEL, static_cast<WPARAM>(PortPosition(port)));
    g_pGpsReceiver->ClosePort();
    g_pGpsReceiver->SetBaudRate(baud);
    if (g_pGpsReceiver->Start(port)) GetNaviState()->m_NoGps = 0;
}

void CPageGpsSetup::Open() {
    if (!g_pGpsReceiver) return;
    int port = ChosenPort(), baud = ChosenBaud();
    bool same = g_pGpsReceiver->IsStarted() && g_pGpsReceiver->GetPort() == port && g_pGpsReceiver->GetBaudRate() == baud;
    if (!same) {
        // ClosePort returns once the old reader has ended, so the start
        // below makes a reader of its own on the chosen port.
        g_pGpsReceiver->ClosePort();
        g_pGpsReceiver->SetBaudRate(baud);
        g_pGpsReceiver->Start(port);
    }
    g_pGpsReceiver->SetListener(m_hWnd);
    GetNaviState()->m_NoGps = 0;
}

void CPageGpsSetup::Close() {
    if (!g_pGpsReceiver || !g_pGpsReceiver->IsStarted()) return;
    int port = g_pGpsReceiver->GetPort();
    // The reader is told to stop and waited for until it has ended, however
    // long its last read takes, before the port counts as closed.
    g_pGpsReceiver->SignalStop();
    g_pGpsReceiver->ClosePort();
    GetNaviState()->m_NoGps = 1;
    CString text;
    text.Format(u"關閉 COM:%d !", ComNumber(port));
    MessageBox(m_hWnd, text, u"", MB_OK);
}

BOOL CPageGpsSetup::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == BN_CLICKED) {
        switch (LOWORD(wp)) {
        case IDC_SEARCH: Search(); return TRUE;
        case IDC_OPEN: Open(); return TRUE;
        case IDC_CLOSE: Close(); return TRUE;
        default: break;
        }
    }
    return CPropertyPage::OnCommand(wp, lp);
}
