// Finding and opening the GPS receiver's serial port: the search probes the
// ports COM1 .. COM10 one a second and lists what each answered; the setup
// page lists the raw sentences and opens, closes and searches the port.
#pragma once

#include <atomic>
#include <thread>

#include "GpsReceiver.h"
#include "MenuCommon.h"

#define WM_PORT_PROBED (WM_USER + 41)

class CGpsPortSearchDlg : public CDialog {
public:
    enum { IDD = 241, IDC_LINES = 1071, IDC_PROGRESS = 1089, kTimerProbe = 5, kPorts = 10 };
    explicit CGpsPortSearchDlg(CWnd* parent = nullptr);
    ~CGpsPortSearchDlg() override;
    INT_PTR ShowModal(int baud);
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    BOOL OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
    // The port found (10 for port 0), or -1.
    int GetFoundPort() const { return m_Found; }
    // The listening time of each probe.
    int m_ListenMs = 3000;

private:
    void Add(const CString& line);
    void StopProbe();

    int m_Baud = 4800;
    int m_Found = -1;
    bool m_Searching = false;
    bool m_Ended = false;
    int m_Counter = 1;
    CSerialProbe m_Probe;
    std::thread m_Worker;
};

class CPageGpsSetup : public CPropertyPage {
public:
    enum { IDD = 233, IDC_SENTENCES = 1067, IDC_SEARCH = 1068, IDC_OPEN = 1069, IDC_CLOSE = 1071, IDC_PORT = 1011,
           IDC_BAUD = 1070, kKeptLines = 200, kLineMax = 511 };
    // The page is made only by its class factory.
    static CPageGpsSetup* CreateObject();
    ~CPageGpsSetup() override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

    // The baud combo's position of a rate (4800's for one not listed) and
    // the port combo's of a receiver port (0, the tenth port, at 9).
    static int BaudPosition(int baud);
    static int PortPosition(int port);
    static int PortOfPosition(int position) { return position == 9 ? 0 : position + 1; }
    // The search's listening time per port.
    int m_ListenMs = 3000;

private:
    CPageGpsSetup();
    int ChosenBaud() const;
    int ChosenPort() const;
    void Search();
    void Open();
    void Close();
    void AddSentence(const std::string& s);
};
