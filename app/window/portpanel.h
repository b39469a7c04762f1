// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The port panel "通迅口": the port list, the PC's line choices, open and close, and the list
// positions kept in the settings store. It opens and closes the window's serial port object; what a
// close means for a reply still awaited is the window's business (AboutToClose, Closed).
#include "app/window/statustext.h"

#include <QObject>
#include <functional>

class QComboBox;
class QPushButton;
class QWidget;

namespace tk86 {

class cComm;

class PortPanel : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QComboBox* ports;    // ComboPort
        QComboBox* rates;    // Combt
        QComboBox* stopBits; // StopBit
        QComboBox* parity;   // Parity
        QPushButton* open;   // cmdOpenPort
        QPushButton* close;  // cmdClosePort
    };
    // `window` owns the panel and parents its message boxes.
    PortPanel(const Controls& controls, cComm& comm, QWidget* window);

    // The load's steps: the line choices at their first entries; the port list (or the box that no
    // port was found) with the stored port selected; the stored rate, stop bits and parity.
    void SelectFirstLineChoices();
    void FillPortList();
    void RestoreLine();
    // The port list and the open button enabled while no port is open, the close button while one is.
    void ShowState(bool open);
    // Rebuilds the port list while no port is open; the selection follows its device, not its place.
    void Refresh();
    // When the last fill found no port: the first device of the port map that another program holds,
    // in words; else an empty function.
    std::function<QString()> WhyNoPort() const { return whyNoPort_; }
    // The port now open and the line it was opened at, or closed. The choices made since wait for
    // the next open.
    PortLine Line() const;

signals:
    // The port list was filled, with ports or with none (WhyNoPort says what is known of why).
    void PortListFilled();
    // An open click tried the chosen port (whether it opened or not) and saved the choices.
    void Opened();
    // A close click, before the port closes and after.
    void AboutToClose();
    void Closed();

private:
    void Open();
    void Close();

    Controls ui_;
    cComm& comm_;
    QWidget* window_;
    // The line of the last open click.
    int openRate_ = 0, openStop_ = 0, openParity_ = 0;
    std::function<QString()> whyNoPort_;
};

} // namespace tk86
