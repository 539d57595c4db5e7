// The port table on QSerialPort. "COM1".."COM4" open the devices that
// link/port_table.h chooses for them. Bytes move only while the Qt event loop runs.
// A device that will not open is explained: which one, and why.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "link/comm_port.h"
#include "link/port_table.h"

class QSerialPort;

class QtCommPort : public CommPort {
public:
    QtCommPort();
    ~QtCommPort() override;
    QtCommPort(const QtCommPort&) = delete;
    QtCommPort& operator=(const QtCommPort&) = delete;

    int OpenComm(const char* name, unsigned rxQueue, unsigned txQueue) override;
    int BuildCommDCB(const char* settings, DCB& dcb) override;
    int SetCommState(const DCB& dcb) override;
    int TransmitCommChar(int id, char c) override;
    int GetCommError(int id) override;
    int ReadComm(int id, char* buffer, int size) override;
    bool IsGone(int id) override;
    std::string OpenFailureNote() const override { return openFailureNote_; }
    int CloseComm(int id) override;
    std::uint32_t GetCurrentTime() override;

    static constexpr int kPortCount = kPortNames;

private:
    // The port of an identifier in use (closed once its device has gone), or nullptr.
    QSerialPort* Open(int id) const;

    // Slot n holds COM(n+1) while it is open; the slot is the identifier.
    struct Slot {
        std::unique_ptr<QSerialPort> port;
        unsigned txQueue = 0;
        std::string taken;         // bytes sent since the event loop last turned
        bool takenInPass = false;  // one of them since the loop's last pass began
    };
    std::array<Slot, kPortCount> slots_;
    std::string openFailureNote_;
};
