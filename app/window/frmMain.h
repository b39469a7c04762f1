#pragma once
// The working window: every setting of the module in captioned frames, the port panel and the
// traffic monitor. Its load (in the constructor) creates the serial port object and fills the
// port panel; closing the window unloads it.
#include "codec/bytearray.h"
#include "serial/siolib.h"

#include <QWidget>
#include <cstdint>
#include <optional>

namespace Ui {
class frmMain;
}
namespace tk86 {
struct CommandRow;
struct FieldUpdate;
class cComm;
class cAutoComm;
class Timer;
} // namespace tk86

class frmMain : public QWidget {
    Q_OBJECT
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

    // True: frames sent and received are logged into the monitor.
    bool AllowMonitor = false;
    // Held from the load to the unload.
    tk86::cComm* oComm = nullptr;
    // Held only while an auto-search runs.
    tk86::cAutoComm* oAC = nullptr;
    // The reply now awaited: -1 during auto-search, 0 after a write or restart, else a read code.
    std::int32_t PendingCmd = 0;
    // The reply timer (300 ms, stopped at first) and the serial port object's polling timer.
    tk86::Timer* Timer1 = nullptr;
    tk86::Timer* timerPCComm = nullptr;
    Ui::frmMain* ui = nullptr;
    // The bytes taken by the latest ProcessReply.
    tk86::ByteArray ReplyData;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void ConnectWindowControls();
    void ConnectPortPanel();
    void FillPortList();
    void RestoreBaudrate();
    void cmdOpenPort_Click();
    void cmdClosePort_Click();
    void Command23_Click();
    void Command24_Click();
    void Command30_Click();
    void GuardDeviceBaud();
    // Wired by the command buttons and the auto-search, each in its own file.
    void ConnectCommands();
    void ConnectAutoSearch();
    void ReleaseAutoSearch();
    // The command buttons and the replies (frmMain_commands.cpp).
    void CommandButton_Click(const tk86::CommandRow& row);
    // The request text when the press may send; else the user is told why and gets nothing.
    std::optional<QString> BuildOrRefuse(const tk86::CommandRow& row);
    void oComm_OnComm();
    void Timer1_Timer();
    void ProcessReply();
    void ApplyUpdate(const tk86::FieldUpdate& update);
    // The station the last request went to; replies to it are decoded.
    std::uint8_t RequestStation = 0;

    tk86::SerialLib& lib_;
};
