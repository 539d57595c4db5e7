// The port table on POSIX terminals. "COM1".."COM4" open the devices that
// link/port_table.h chooses for them, in raw mode, locked against a second
// program. Sent bytes leave as the Qt event loop turns; received ones wait in
// the device until a read takes them. A device that will not open is
// explained: which one, and why.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "link/port_table.h"
#include "protocol/comm_port.h"

class QObject;
class QSocketNotifier;

class PosixCommPort : public CommPort {
public:
    PosixCommPort();
    ~PosixCommPort() override;
    PosixCommPort(const PosixCommPort&) = delete;
    PosixCommPort& operator=(const PosixCommPort&) = delete;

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
    // Slot n holds COM(n+1) while it is open; the slot is the identifier.
    struct Slot {
        bool open = false;
        bool gone = false;  // the device went away; the descriptor is closed
        int fd = -1;
        std::string name;      // "COM2"
        std::string device;    // the path it was opened by
        std::string lockFile;  // empty: none taken
        unsigned txQueue = 0;
        std::string waiting;                    // bytes sent that have not reached the device
        std::optional<std::size_t> heldAtMost;  // by the device; none: not asked yet
        bool takenInPass = false;               // one of them since the loop's last pass began
        int error = 0;                          // errno of the last failure, until asked for
        std::unique_ptr<QObject> loopHooks;
        std::unique_ptr<QSocketNotifier> room;  // on while the device has no room for waiting
    };

    Slot* Open(int id);
    // Hands the waiting bytes to the device in one write.
    void HandOver(Slot& slot);
    void WriteWaiting(Slot& slot);
    // Marks the slot's device gone and lets go of it.
    void Lose(Slot& slot, int error);
    // Closes the descriptor and removes the lock file.
    static void Unlock(Slot& slot);
    static void Release(Slot& slot);

    std::array<Slot, kPortCount> slots_;
    std::string openFailureNote_;
};
