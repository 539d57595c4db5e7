// A scripted serial port table: per-device open results, refused hand-overs,
// a log of the bytes taken, queued receive data, a close result and a clock
// that the test sets or that moves on by a step each time it is read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "protocol/comm_port.h"

class FakePort : public CommPort {
public:
    int OpenComm(const char* name, unsigned rxQueue, unsigned txQueue) override;
    int BuildCommDCB(const char* settings, DCB& dcb) override;
    int SetCommState(const DCB& dcb) override;
    int TransmitCommChar(int id, char c) override;
    int GetCommError(int id) override;
    int ReadComm(int id, char* buffer, int size) override;
    bool IsGone(int id) override;
    std::string OpenFailureNote() const override { return openFailureNote; }
    int CloseComm(int id) override;
    std::uint32_t GetCurrentTime() override;

    // Queues bytes for the next ReadComm.
    void Receive(const std::string& bytes) { rxData += bytes; }
    // Everything taken so far, and forgets it.
    std::string TakeSent();

    // Scripting.
    std::map<std::string, int> openResult;  // device name -> result; default: next free id
    std::string openFailureNote;            // what a refused open explains
    int buildResult = 0;                    // negative: BuildCommDCB refuses
    DCB built = BuiltDcb();                 // what BuildCommDCB fills in when it succeeds
    int setStateResult = 0;                 // negative: SetCommState refuses
    int refuseBytes = 0;                    // this many hand-overs answer refuseValue
    bool refuseForever = false;
    int refuseValue = 1;
    int readResult = 0;  // negative: ReadComm reports this error
    int closeResult = 0;
    bool gone = false;  // the device has gone: hand-overs refused, reads fail
    std::uint32_t now = 0;
    std::uint32_t clockStep = 0;  // added after every read of the clock

    // Records.
    struct Open {
        std::string name;
        unsigned rxQueue, txQueue;
        int result;
    };
    std::vector<Open> opens;
    std::vector<std::string> settings;  // strings given to BuildCommDCB
    std::vector<DCB> states;            // what SetCommState was given
    std::vector<int> closes;            // ids given to CloseComm
    std::vector<int> transmitIds;       // id of every hand-over attempt
    std::vector<int> errorClears;       // ids given to GetCommError
    std::string sent;
    std::string rxData;
    int readCalls = 0;
    int nextId = 0;

    // Line settings with every flow-control flag set, so that clearing them shows.
    static DCB BuiltDcb();
};
