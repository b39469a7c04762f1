// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One serial port for the rest of the tool: lists ports, opens one with its line settings, writes
// requests and receives by polling on a lent timer. Once the line has been quiet for more than
// QuietGap ms after bytes arrived it raises OnComm; the owner then takes the bytes with GetData.
//
// Every open starts with empty input: what the port, its driver and this object held from before
// the open is discarded, so that no byte from before an open is credited to what follows it.
// Listeners of OnComm and OnSend may release the object (delete it) from their handler: neither
// the poll nor SendData touches a member after raising its event.
#include "codec/bytearray.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <vector>

namespace tk86 {

class SerialLib;
class Timer;

struct CommSettings {
    std::int16_t PortOpen = 0; // -1 when open, 0 when closed
    std::int32_t PortNo = 1;
    std::int16_t BaudCode = 12; // 9600 bit/s
    std::int16_t ParityCode = 0;
    std::int16_t DataBitsCode = 3; // 8 data bits
    std::int16_t StopBitsCode = 0;
    std::int16_t HwFlow = 0;
    std::int16_t SwFlow = 0;
    std::int16_t DtrState = 1;
    std::int16_t RtsState = 1;
};

class cComm : public QObject {
    Q_OBJECT
public:
    static constexpr int ReadChunkSize = 1024;
    static constexpr int RecvBufferSize = 20480;
    static constexpr int PollInterval = 50;
    static constexpr int MaxPorts = 100;

    // OpenComm results.
    enum OpenResult : std::int32_t { Opened = 0, OpenFailed = 1, AlreadyOpen = 2, BadBaudrate = 3 };

    explicit cComm(SerialLib& lib, QObject* parent = nullptr);
    // Uses the production serial library layer.
    explicit cComm(QObject* parent = nullptr);
    ~cComm() override;

    // Binds the polling timer: disables it, sets 50 ms and listens to its ticks.
    void InitObject(Timer* oFrmTimer);
    // Tries ports 1 to 100; outComPortList gets 100 entries, the first ones the ports that opened.
    std::int32_t GetComPortList(std::vector<std::int32_t>& outComPortList);
    // StopBit 0/1 for one/two stop bits; Parity 0/1/2 for none/odd/even. Returns an OpenResult.
    std::int32_t OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit,
                          std::int32_t Parity);
    void CloseComm();
    // Writes every byte, restores the write timeout and raises OnSend whatever happened; returns true
    // only when every byte was written.
    bool SendData(ByteArray& arrData);
    // The bytes held and empties the hold. With nothing held it still returns one byte: the first
    // byte of the last reception, or 0 when nothing was ever received.
    ByteArray GetData();
    // Drops what has arrived and not been taken: the hold here and the port's unread input (the
    // layer's, the driver's and the system's). No OnComm follows for any of it.
    void DiscardInput();

    // -1 (true) while a port is open, 0 otherwise.
    std::int16_t PortOpen() const { return settings_.PortOpen; }
    std::int32_t DataLen() const { return DataLen_; }
    const CommSettings& Settings() const { return settings_; }
    std::int32_t QuietGap() const { return QuietGap_; }

signals:
    void OnComm();
    // SendBytes is the array given to SendData; read-only, so that a queued listener, which gets a
    // copy, sees the same bytes as a direct one.
    void OnSend(const tk86::ByteArray& SendBytes);

private:
    void Poll();
    bool ConfigureLine();

    SerialLib& lib_;
    CommSettings settings_;
    std::vector<std::uint8_t> ReadChunk_ = std::vector<std::uint8_t>(ReadChunkSize);
    std::vector<std::uint8_t> RecvBuffer_ = std::vector<std::uint8_t>(RecvBufferSize);
    std::int32_t DataLen_ = 0;
    bool RecvIdle_ = true;
    std::uint32_t LastRecvTick_ = 0;
    std::int32_t QuietGap_ = 100;
    QPointer<Timer> oTimer_; // lent by the owner, who may release it first
};

} // namespace tk86
