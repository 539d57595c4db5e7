#include "protocol/comm_port.h"

namespace {

// In force while no table is installed: there is no device, so nothing opens
// and every operation on an identifier fails.
class NoPort final : public CommPort {
public:
    int OpenComm(const char*, unsigned, unsigned) override { return IE_BADID; }
    int BuildCommDCB(const char*, DCB&) override { return -1; }
    int SetCommState(const DCB&) override { return -1; }
    int TransmitCommChar(int, char) override { return -1; }
    int GetCommError(int) override { return -1; }
    int ReadComm(int, char*, int) override { return -1; }
    bool IsGone(int) override { return false; }
    std::string OpenFailureNote() const override { return {}; }
    int CloseComm(int) override { return -1; }
    std::uint32_t GetCurrentTime() override { return 0; }
};

// Never destroyed: the channel's destructor may still ask for it at exit.
CommPort& NoPortTable() {
    static CommPort* const table = new NoPort;
    return *table;
}

CommPort* installed = nullptr;

}  // namespace

CommPort& Port() { return installed ? *installed : NoPortTable(); }

void SetPort(CommPort* port) { installed = port; }
