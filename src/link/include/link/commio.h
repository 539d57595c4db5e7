// The serial channel: one port at a time, fixed line settings, byte-wise sends
// that keep the window alive while the port is busy, and non-waiting reads.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/result.h"
#include "protocol/comm_port.h"

inline constexpr int kRxReadMax = 1024;
inline constexpr int kRxBufSize = 2048;

namespace owl {
class ToolkitServices;
}
struct PortOpen;

class COMMIO {
public:
    // Talks through port; a send that waits keeps the window alive through
    // toolkit's pump. Both must outlive the channel, which closes a port it
    // still has open.
    COMMIO(CommPort& port, owl::ToolkitServices& toolkit);
    ~COMMIO();
    COMMIO(const COMMIO&) = delete;
    COMMIO& operator=(const COMMIO&) = delete;

    // 0 sent; -1 no port open; 1 the quit request came while waiting;
    // otherwise the port's last refusal once TxTimeout has passed.
    std::int16_t TxByte(char c);
    // Sends text, then CR LF when lineEnd is non-zero. 0 when sent, or when
    // refused because another send is going on; 1 when a byte failed.
    std::int16_t TxString(const char* text, std::int16_t lineEnd);
    // Why the last failed byte failed, in words for the user.
    const std::string& LastFailure() const { return lastFailure_; }
    CommPort& PortTable() const { return port_; }
    // No port is open, and the port last asked for has not been open since
    // the channel was made: its open failed, and so has every try since. A
    // port that was open and went away is not one.
    bool NeverOpened() const { return CommId < 0 && askedIndex_ != openedIndex_; }

    DCB Dcb;
    std::int16_t NotOpened;
    std::int16_t CommId;
    std::uint32_t TxTimeout;
    // 1 while TxString runs: a send that starts meanwhile is refused.
    std::int16_t InTXString = 0;
    // The last receive read (RxRead): its bytes and their count.
    char RxBuf[kRxBufSize] = {};
    std::int16_t RxCnt = 0;

private:
    CommPort& port_;
    owl::ToolkitServices& toolkit_;
    std::string lastFailure_;
    // Port indexes of the last open asked for and of the last one that opened.
    std::int16_t askedIndex_ = -1;
    std::int16_t openedIndex_ = -1;

    friend PortOpen OpenPortByIndex(COMMIO& io, std::int16_t index);
};

// Open result codes.
inline constexpr std::uint8_t kOpenOk = 0;
inline constexpr std::uint8_t kOpenAlreadyOpen = 251;
inline constexpr std::uint8_t kOpenSettingsRefused = 253;
inline constexpr std::uint8_t kOpenBadSettings = 254;
inline constexpr std::uint8_t kOpenFailed = 255;

// Queue sizes asked of the port and the per-byte limit set by an open.
inline constexpr unsigned kRxQueue = 1024;
// Kept at the original's 128 bytes: with no flow control the line's rate is
// the only brake, and the queue bounds what waits ahead of the supply (about
// half a second at 2400 baud); a supply that stops reading fills it, and the
// sender's wait and its "TX Char Error!" box begin where users of the
// original met them.
inline constexpr unsigned kTxQueue = 128;
inline constexpr std::uint32_t kTxTimeoutMs = 30000;
// The failed-send box that every sender shows.
inline constexpr const char* kTxErrorText = "TX Char Error!";
inline constexpr const char* kTxErrorCaption = " TX Rs232 ";

// What an open of a port index came to. result: ok; refused for an index
// that names no port (nothing was tried); failed for any other code, its
// reason what a person is told ("Open Com2 Fail !"). note: the port's own
// explanation of the failure, whole lines, "" when it gave none.
struct PortOpen {
    std::uint8_t code;
    Result result;
    std::string note;
};

// Opens the port of a configuration port index (0..3 = COM1..COM4) on the
// channel; any other index does nothing.
PortOpen OpenPortByIndex(COMMIO& io, std::int16_t index);
// True for the port indexes 0..3.
bool NamesPort(std::int16_t index);
void ClosePort(COMMIO& io);
// The receive read of the channel.
void RxRead(COMMIO& io);
