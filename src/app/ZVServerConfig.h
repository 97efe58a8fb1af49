// ZVServerConfig: the settings screen of one server: the name the user
// gives a server that reports none, its address and detected hardware
// address, Wake-on-LAN (on, manual only, the address and port the packet
// uses) and the library scan (rescan, clear and rescan, rescan playlists,
// abort) with its progress, asked for every 10 s while the screen shows.
// Every change of a stored setting is written at once.
#pragma once

#include "Button.h"
#include "Label.h"
#include "ProgressView.h"
#include "SegmentedControl.h"
#include "Switch.h"
#include "TextField.h"
#include "ZVScrollingDialogView.h"
#include "ZVServer.h"

#include <QPointer>

#include <memory>

class ZVCometdRequest;

class ZVServerConfig : public ZVScrollingDialogView {
    Q_OBJECT
public:
    static constexpr double kPollInterval = 10.0;
    // What the port field accepts; empty stands for the default port.
    static constexpr int kLowestPort = 1;
    static constexpr int kHighestPort = 65535;
    static inline const QString kPoll = QStringLiteral("_getScannerStatus");

    explicit ZVServerConfig(ZVServer* server, QObject* parent = nullptr);
    ~ZVServerConfig() override;
    // Installs the screen as the servers' settings screen (activeConfigMenu).
    static void install();

    ZVServer* server() const { return server_.data(); }
    bool wolChanged() const { return wolChanged_; }
    bool scanRunning() const { return scanRunning_; }
    bool fullRescan() const { return fullRescan_; }
    int requestID() const { return requestID_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The controls' actions.
    void doSwitch(Switch* sender);
    void changeScannerMode();
    void scannerStartStop();
    void showWOLHelp();
    void showScannerHelp();

    bool textFieldShouldReturn(TextField* field) override;

    // A progress reply (the whole pushed message).
    void _popScannerInfo(const Dict& message);

    // The views of the screen's interface file.
    struct Outlets {
        QPointer<Label> serverSettings, url, detectedMAC, WOLText, useWOLText, manualWOLText, MACText, portText, scannerLabel,
            scannerModeDesc, scannerElapsed, scannerDescription;
        QPointer<TextField> serverName, MAC, port;
        QPointer<Button> WOLHelp, scannerButton, scannerHelp;
        QPointer<Switch> useWOL, manualWOL;
        QPointer<SegmentedControl> scannerMode;
        QPointer<ProgressView> scannerProgress;
    };
    const Outlets& outlets() const { return o_; }

    // A hardware address as typed: six ":"-separated runs of hexadecimal
    // digits, each at most 0xFF; the canonical form, or empty when it is none.
    static QString typedMAC(const QString& text);
    // A port as typed: its leading integer (a sign allowed, 0 without digits).
    static qint64 typedPort(const QString& text);

private:
    void _setMACText();
    void _getScannerStatus();
    void _stopScannerStatus();
    void armPoll();
    void illegalInput(const QString& message);
    void showHelp(const QString& title, const QString& text);
    void setWOLBit(int bit, bool on);

    QPointer<ZVServer> server_;
    Outlets o_;
    bool wolChanged_ = false;
    bool scanRunning_ = false;
    bool fullRescan_ = false;
    std::unique_ptr<ZVCometdRequest> scannerRequest_;
    int requestID_ = -1;
};
