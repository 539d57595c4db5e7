/*
 * Answers each port call from plain fields that the test sets and keeps the arguments for it to
 * check. Bytes leave one at a time into sent and arrive from rxData. Once gone is set, it takes
 * precedence over the scripted results in both directions.
 */
#include "fakes/fake_port.h"

#include <algorithm>
#include <cstring>

DCB FakePort::BuiltDcb() {
    DCB dcb;
    dcb.Id = 1;
    dcb.BaudRate = 2400;
    dcb.ByteSize = 8;
    dcb.Parity = 'n';
    dcb.StopBits = 1;
    dcb.fOutxCtsFlow = true;
    dcb.fOutxDsrFlow = true;
    dcb.fOutX = true;
    dcb.fInX = true;
    return dcb;
}

int FakePort::OpenComm(const char* name, unsigned rxQueue, unsigned txQueue) {
    const auto scripted = openResult.find(name);
    const int result = scripted != openResult.end() ? scripted->second : nextId++;
    opens.push_back({name, rxQueue, txQueue, result});
    return result;
}

int FakePort::BuildCommDCB(const char* text, DCB& dcb) {
    settings.emplace_back(text);
    if (buildResult < 0) return buildResult;
    dcb = built;
    return 0;
}

int FakePort::SetCommState(const DCB& dcb) {
    states.push_back(dcb);
    return setStateResult;
}

int FakePort::TransmitCommChar(int id, char c) {
    transmitIds.push_back(id);
    if (gone) return 1;
    if (refuseForever) return refuseValue;
    // Counts down per attempt: with refuseBytes at 2, two calls are refused and the third byte is
    // taken.
    if (refuseBytes > 0) {
        --refuseBytes;
        return refuseValue;
    }
    sent += c;
    return 0;
}

int FakePort::GetCommError(int id) {
    errorClears.push_back(id);
    return 0;
}

int FakePort::ReadComm(int, char* buffer, int size) {
    ++readCalls;
    if (gone) return -1;
    if (readResult < 0) return readResult;
    // A negative size counts as 0. Bytes beyond size stay queued: 5 queued and size 3 give 3 now,
    // 2 next time.
    const auto count = std::min(rxData.size(), static_cast<std::size_t>(std::max(size, 0)));
    std::memcpy(buffer, rxData.data(), count);
    rxData.erase(0, count);
    return static_cast<int>(count);
}

bool FakePort::IsGone(int) { return gone; }

int FakePort::CloseComm(int id) {
    closes.push_back(id);
    return closeResult;
}

std::uint32_t FakePort::GetCurrentTime() {
    const std::uint32_t reading = now;
    // Moves on after the reading: now 100 and clockStep 10 give 100, then 110.
    now += clockStep;
    return reading;
}

std::string FakePort::TakeSent() {
    std::string taken = std::move(sent);
    sent.clear();
    return taken;
}
