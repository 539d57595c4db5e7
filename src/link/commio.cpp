#include "link/commio.h"

#include <array>
#include <string>

#include "protocol/protocol.h"
#include "toolkit/toolkit_services.h"

using namespace owl;

namespace {

struct PortEntry {
    const char* device;
    const char* settings;
    const char* failureText;
};

// Indexed by the configuration's port index.
constexpr std::array<PortEntry, 4> kPorts = {{
    {"COM1", "COM1:2400,n,8,1", "Open Com1 Fail !"},
    {"COM2", "COM2:2400,n,8,1", "Open Com2 Fail !"},
    {"COM3", "COM3:2400,n,8,1", "Open Com3 Fail !"},
    {"COM4", "COM4:2400,n,8,1", "Open Com4 Fail !"},
}};

// How long the pump may sleep between two attempts at a refused byte: short
// enough not to slow the line, long enough not to spin a processor core.
constexpr int kRetryWaitMs = 5;

std::uint8_t OpenPort(COMMIO& io, const PortEntry& entry) {
    if (io.CommId >= 0) return kOpenAlreadyOpen;
    io.CommId = static_cast<std::int16_t>(io.PortTable().OpenComm(entry.device, kRxQueue, kTxQueue));
    if (io.CommId < 0) return kOpenFailed;
    if (io.PortTable().BuildCommDCB(entry.settings, io.Dcb) < 0) return kOpenBadSettings;
    io.TxTimeout = kTxTimeoutMs;
    io.Dcb.fOutxCtsFlow = false;
    io.Dcb.fOutxDsrFlow = false;
    io.Dcb.fOutX = false;
    io.Dcb.fInX = false;
    if (io.PortTable().SetCommState(io.Dcb) < 0) return kOpenSettingsRefused;
    io.NotOpened = 0;
    return kOpenOk;
}

// False at the first byte that does not go out; TxByte keeps why.
bool SendLine(COMMIO& io, const char* text, bool lineEnd) {
    for (const char* p = text; *p != '\0'; ++p)
        if (io.TxByte(*p) != 0) return false;
    if (!lineEnd) return true;
    return io.TxByte(protocol::kCR) == 0 && io.TxByte(protocol::kLF) == 0;
}

}  // namespace

COMMIO::COMMIO(CommPort& port, ToolkitServices& toolkit) : Dcb{}, TxTimeout(0), port_(port), toolkit_(toolkit) {
    CommId = -1;
    NotOpened = 1;
}

COMMIO::~COMMIO() {
    if (CommId >= 0) port_.CloseComm(CommId);
}

std::int16_t COMMIO::TxByte(char c) {
    if (CommId < 0) {
        lastFailure_ = "no port is open";
        return -1;
    }
    const std::uint32_t start = port_.GetCurrentTime();
    int result;
    bool firstAttempt = true;
    do {
        // The quit request stays posted, so the main loop still ends.
        if (toolkit_.PumpMessages(firstAttempt ? 0 : kRetryWaitMs)) {
            lastFailure_ = "the program is ending";
            return 1;
        }
        firstAttempt = false;
        result = port_.TransmitCommChar(CommId, c);
        // Room that can never come is not waited for.
        if (result != 0 && port_.IsGone(CommId)) {
            lastFailure_ = "the device has gone";
            break;
        }
        const std::uint32_t now = port_.GetCurrentTime();
        if (static_cast<std::uint32_t>(now - start) > TxTimeout) {
            lastFailure_ = "the port took no byte for " + std::to_string(TxTimeout / 1000) + " s";
            break;
        }
    } while (result != 0);
    if (result != 0) port_.GetCommError(CommId);
    return static_cast<std::int16_t>(result);
}

std::int16_t COMMIO::TxString(const char* text, std::int16_t lineEnd) {
    if (InTXString == 1) return 0;
    InTXString = 1;
    const bool sent = SendLine(*this, text, lineEnd != 0);
    // Cleared on failure too, or no send would ever go out again.
    InTXString = 0;
    return sent ? 0 : 1;
}

bool NamesPort(std::int16_t index) { return index >= 0 && index < static_cast<std::int16_t>(kPorts.size()); }

PortOpen OpenPortByIndex(COMMIO& io, std::int16_t index) {
    // An index that names no port tries nothing; no caller reads the code.
    if (!NamesPort(index)) return {kOpenFailed, Result::Refusal("no port chosen"), {}};
    const PortEntry& entry = kPorts[static_cast<std::size_t>(index)];
    const std::uint8_t code = OpenPort(io, entry);
    io.askedIndex_ = index;
    // After a refused setting the port is open all the same.
    if (io.CommId >= 0 && code != kOpenAlreadyOpen) io.openedIndex_ = index;
    if (code == kOpenOk) return {code, Result::Ok(), {}};
    // The text names the port; the note says which device and why.
    return {code, Result::Failure(entry.failureText), io.PortTable().OpenFailureNote()};
}

void ClosePort(COMMIO& io) {
    if (io.CommId >= 0 && io.PortTable().CloseComm(io.CommId) == 0) io.CommId = -1;
}

void RxRead(COMMIO& io) {
    io.RxCnt = io.CommId < 0 ? 0 : static_cast<std::int16_t>(io.PortTable().ReadComm(io.CommId, io.RxBuf, kRxReadMax));
}
