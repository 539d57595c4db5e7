// The serial operations the channel is built on, one port table for the whole
// program. The real table drives a serial device; tests install a scripted one.
#pragma once

#include <cstdint>
#include <string>

// Line settings of one port.
struct DCB {
    int Id = -1;  // the port these settings belong to
    std::uint32_t BaudRate = 0;
    std::uint8_t ByteSize = 0;
    char Parity = 'n';  // 'n', 'e', 'o', 'm' or 's'
    std::uint8_t StopBits = 1;
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = false;
    bool fOutX = false;
    bool fInX = false;
};

// Negative results of OpenComm.
inline constexpr int IE_BADID = -1;      // no such device
inline constexpr int IE_OPEN = -2;       // the device is in use
inline constexpr int IE_HARDWARE = -10;  // the device would not open

class CommPort {
public:
    virtual ~CommPort() = default;
    // Opens a device by its name ("COM1".."COM4"); an identifier >= 0, or negative.
    virtual int OpenComm(const char* name, unsigned rxQueue, unsigned txQueue) = 0;
    // Fills dcb from a settings string such as "COM2:2400,n,8,1"; negative when malformed.
    virtual int BuildCommDCB(const char* settings, DCB& dcb) = 0;
    // Applies dcb to the port dcb.Id; negative when the device refuses.
    virtual int SetCommState(const DCB& dcb) = 0;
    // Hands one byte to the port: 0 when taken, non-zero when it cannot take it yet.
    virtual int TransmitCommChar(int id, char c) = 0;
    // Clears the port's error state.
    virtual int GetCommError(int id) = 0;
    // Takes at most size received bytes without waiting: the count, 0 or negative when none.
    virtual int ReadComm(int id, char* buffer, int size) = 0;
    // True once the device behind an open identifier has gone away (an
    // adapter pulled, a pseudo-terminal's other end closed): nothing it is
    // handed can ever leave.
    virtual bool IsGone(int id) = 0;
    // Why the last refused open was refused, for the user (lines ending in a
    // newline, the program's prefix not yet before them); empty when there is
    // nothing the box does not already say.
    virtual std::string OpenFailureNote() const = 0;
    // Releases the port: 0 on success.
    virtual int CloseComm(int id) = 0;
    // Milliseconds since some start; wraps at 32 bits.
    virtual std::uint32_t GetCurrentTime() = 0;
};
