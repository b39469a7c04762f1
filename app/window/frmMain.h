// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The working window: every setting of the module in captioned frames, the port panel and the
// traffic monitor, in the fixed client area (the central widget); a menu bar above it and a status
// bar below it. Its load (in the constructor) creates the serial port object and fills the port
// panel; closing the window unloads it.
//
// Everything else reaches its controls, actions, status parts, timers ("Timer1", "timerPCComm"),
// serial port object ("oComm") and auto-search engine ("oAC") by objectName, and the reply awaited
// through the property "PendingCmd".
#include "codec/bytearray.h"
#include "device/commands.h"
#include "serial/siolib.h"

#include "device/replies.h"

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class frmLogger;
namespace Ui {
class frmMain;
}
namespace tk86 {
struct FieldUpdate;
struct ProfileRunResult;
struct ReplyOutcome;
class cComm;
class cAutoComm;
class PortPanel;
class StatusBar;
class Timer;
} // namespace tk86

class frmMain : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(int PendingCmd READ PendingCode)
public:
    explicit frmMain(tk86::SerialLib& lib = tk86::SystemSerialLib(), QWidget* parent = nullptr);
    ~frmMain() override;

    // Appends one entry and CR LF to the monitor and puts the caret at the end.
    void AddMonitorLine(const QString& text);
    // The monitor's text as logged, line ends written as CR LF.
    QString MonitorText() const;
    // Port list and open button enabled while no port is open, close button while one is.
    void SetButtonState();
    // Completes a request's hex frame text with its trailer and writes it when the port is open.
    void SendCommand(const QString& text);

    // Sends a request no button makes (a profile's) by the path a press takes: the reply before it is
    // settled, `row`'s fields (a read row's) are blanked and then filled from the reply, and the reply
    // is awaited by the same rules; without a row nothing is shown. False when nothing went out.
    bool SendRequest(const QString& text, const tk86::CommandRow* row = nullptr);

    // Presses a command button's row the way a click does (its refusals included); false when nothing
    // went out (a refusal, the port closed, a failed send).
    bool Press(const tk86::CommandRow& row);
    // ... to `station` instead of the station address typed (which stays as it is).
    bool Press(const tk86::CommandRow& row, int station);
    // A request still awaits its reply (or the auto-search or a profile run drives the port).
    bool Busy() const;
    // A request still awaits its reply.
    bool AwaitingReply() const;
    bool PortIsOpen() const;
    // While held, the user's button presses wait (built and checked at once, sent when the hold ends),
    // so that a sequence of requests, the data logger's, is not cut into.
    void HoldPresses(bool hold);
    // Shows a text in the status bar's outcome part; it is made again after a language switch.
    void ShowStatusText(std::function<QString()> text);

    // True: frames sent and received are logged into the monitor.
    bool AllowMonitor = false;

signals:
    // What a request came to: the decoding of its reply, or NoReply, or SendFailed.
    void ReplyHandled(tk86::Pending pending, const tk86::ReplyOutcome& outcome);
    // The user closed the port.
    void PortClosed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int PendingCode() const { return static_cast<int>(PendingCmd); }
    // The auto-search drives the port and Timer1: the window takes no reply.
    bool Searching() const { return PendingCmd == tk86::Pending::AutoDetect; }

    // Load and unload (frmMain.cpp).
    void Form_Load();
    void Form_Unload();
    void ReadRestartCode();
    // The texts the code sets (the title, the type lists' prompt, a channel's error), in the
    // language now in use; the form's own texts come from retranslateUi.
    void Retranslate();

    // The port panel's open and close, as they touch the rest of the window.
    void ConnectPortPanel();
    void OnPortOpened();
    void OnPortClosing();
    void OnPortClosed();

    // The monitor (frmMain_monitor.cpp).
    void ClearMonitor(); // Command23, "CLR"

    // Controls that act on the window alone (frmMain_controls.cpp).
    void ConnectWindowControls();
    void ResetOffsets();     // Command24, the offset frame's "Reset"
    void ResetSensorTypes(); // Command30, the sensor-type frame's "Reset"
    void GuardDeviceBaud();  // bt never stays on 43000

    // The menu bar (frmMain_menus.cpp).
    void BuildMenus();
    void SaveLog();      // actionSaveLog
    void RefreshPorts(); // actionRefreshPorts
    void ShowAbout();    // actionAbout
    void SetTimestamps(bool on);
    void RetranslateMenus();
    void BuildLanguageMenu(QMenu* options);
    // Command1 and its menu action are enabled together.
    void SetSearchEnabled(bool enabled);

    // Profiles (frmMain_profile.cpp): the module's settings saved to a file and applied from one,
    // one request at a time by the window's request path.
    struct ProfileJob;
    void BuildProfileMenu(QMenu* file);
    void SaveProfile();  // actionSaveProfile
    void ApplyProfile(); // actionApplyProfile
    // Both enabled while a port is open, no search runs and no profile run goes.
    void UpdateProfileActions();
    // The station a profile run goes to, when one may start now; else the user is told why (a
    // station address that is none is told as a press tells it).
    std::optional<std::uint8_t> ReadyForProfile(const QString& title);
    // Takes the job and starts its requests.
    void StartProfileJob(ProfileJob* job);
    void EndProfileJob();
    void OnProfileSaved(ProfileJob& job, const tk86::ProfileRunResult& result);
    void OnProfileApplied(ProfileJob& job, const tk86::ProfileRunResult& result);

    // Gateways, the tcp:// port entries (frmMain_gateway.cpp).
    void LoadNetworkPorts();
    void BuildGatewayMenu(QMenu* tools);
    void AddNetworkPort(); // actionAddNetworkPort
    // For an open gateway, how its connection stands, in the language in use; empty for other ports.
    std::function<QString()> GatewayStatus() const;

    // The status bar's port part, and the reply deadline that tells it of a request never answered.
    void ShowPortStatus();
    void OnRequestSent();
    void OnReplyDeadline();

    // The command buttons and the replies (frmMain_commands.cpp).
    void ConnectCommands();
    void OnCommandButton(const tk86::CommandRow& row);
    // The press itself, once its request is built; false when nothing went out.
    bool SendRow(const tk86::CommandRow& row, const QString& text);
    void ShowLogger(); // actionDataLogger
    // The request text when the press may send; else the user is told why and gets nothing.
    std::optional<QString> BuildOrRefuse(const tk86::CommandRow& row, int station = 0);
    void OnReception();  // oComm's OnComm
    void OnReplyTimer(); // Timer1's tick
    // Handles the bytes held now as the reply to the request awaited; `settling`: a new request is
    // about to go out, so bytes that answer nothing are dropped (and logged as dropped).
    void ProcessReply(bool settling = false);
    void SettleReply();
    // Shows a decoded value in its field, formatted for it.
    void ApplyUpdate(const tk86::FieldUpdate& update);
    // What a read button does to a field its reply will fill.
    void Blank(std::string_view control, tk86::BlankHow how);
    // Shows a text in a text field; `source` is the catalogue's source text it translates, if any.
    void ShowFieldText(const std::string& control, const QString& text, const char* source = nullptr);

    // The hidden auto-search button and the engine's events (frmMain_autosearch.cpp).
    void ConnectAutoSearch();
    void StartAutoSearch(); // Command1
    void OnDetectStart(int port, int rate);
    void OnDetectEnd(int port, int rate, bool isOK);
    void OnDetectReply(tk86::ByteArray& outData, bool& isContinue);
    void OnDetectDone();
    void ReleaseAutoSearch();

    Ui::frmMain* ui = nullptr;
    QAction* actionAutoSearch = nullptr;
    QAction* actionRefreshPorts = nullptr;
    tk86::StatusBar* status_ = nullptr;
    tk86::PortPanel* panel_ = nullptr;
    QAction* actionAddNetworkPort = nullptr;
    // The fields that show a text of the catalogue (a channel's "错误"), with its source text, as long
    // as they show it.
    struct TranslatedField {
        const char* source;
        QString shown;
    };
    std::map<std::string, TranslatedField> translatedFields;
    // Stops when the reply is handled; a tick means nothing came back.
    tk86::Timer* replyDeadline = nullptr;
    // The monitor's entries begin with the local time.
    bool timestamps = false;
    // Held from the load to the unload.
    tk86::cComm* oComm = nullptr;
    // Held only while an auto-search runs.
    tk86::cAutoComm* oAC = nullptr;
    // The reply now awaited.
    tk86::Pending PendingCmd = tk86::Pending::None;
    // The frame of the request awaiting that reply, trailer included; empty when none was sent.
    tk86::ByteArray Request;
    // The bytes taken by the latest ProcessReply.
    tk86::ByteArray ReplyData;
    // The reply timer (300 ms, stopped at first) and the serial port object's polling timer.
    tk86::Timer* Timer1 = nullptr;
    tk86::Timer* timerPCComm = nullptr;
    // The restart code of the module's firmware, from the settings.
    std::uint16_t RestartCode = tk86::RestartCode;

    // Presses held back while a sequence runs (HoldPresses), in the order made.
    bool holding = false;
    std::vector<std::pair<const tk86::CommandRow*, QString>> heldPresses;
    frmLogger* logger = nullptr;
    QAction* actionSaveProfile = nullptr;
    QAction* actionApplyProfile = nullptr;
    // The profile run under way, if any.
    ProfileJob* profileJob = nullptr;

    tk86::SerialLib& lib_;
};
