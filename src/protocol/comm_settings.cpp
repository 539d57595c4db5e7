/*
 * Parses a line-settings string from left to right into a DCB. Each reader moves the shared
 * pointer past what it accepted, so the calls must follow the order of the text, and values are
 * stored as soon as they are read.
 */
#include "protocol/comm_settings.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Reads one or more decimal digits; false when there is none or the number
// does not fit 32 bits.
bool ReadNumber(const char*& p, std::uint32_t& value) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    std::uint64_t n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        n = n * 10 + static_cast<std::uint64_t>(*p - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the number
        // is: 4294967295 passes, 4294967296 does not.
        if (n > std::numeric_limits<std::uint32_t>::max()) return false;
        ++p;
    }
    value = static_cast<std::uint32_t>(n);
    return true;
}

bool Skip(const char*& p, char c) {
    if (*p != c) return false;
    ++p;
    return true;
}

// Takes the prefix in either case; the port number must be there but is not kept, and dcb.Id is
// left alone.
bool ReadPrefix(const char*& p) {
    for (char c : std::string_view("com")) {
        if (std::tolower(static_cast<unsigned char>(*p)) != c) return false;
        ++p;
    }
    std::uint32_t port = 0;
    return ReadNumber(p, port) && Skip(p, ':');
}

bool ReadParity(const char*& p, char& parity) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    // strchr also finds the terminating NUL, so that is ruled out first; otherwise p would step
    // past the end of the text.
    if (c == '\0' || std::strchr("neoms", c) == nullptr) return false;
    parity = c;
    ++p;
    return true;
}

bool ReadStopBits(const char*& p, std::uint8_t& stopBits) {
    // Compares the whole rest of the text, so anything after the stop bits, even a space, is
    // refused.
    if (std::strcmp(p, "1") == 0) {
        stopBits = 1;
    } else if (std::strcmp(p, "1.5") == 0) {
        stopBits = kOneAndHalfStopBits;
    } else if (std::strcmp(p, "2") == 0) {
        stopBits = 2;
    } else {
        return false;
    }
    p += std::strlen(p);
    return true;
}

}  // namespace

int ParseCommSettings(const char* text, DCB& dcb) {
    if (text == nullptr) return -1;
    const char* p = text;
    if (!ReadPrefix(p)) return -1;

    std::uint32_t baud = 0;
    if (!ReadNumber(p, baud) || baud == 0) return -1;
    dcb.BaudRate = baud;

    if (!Skip(p, ',') || !ReadParity(p, dcb.Parity)) return -1;

    std::uint32_t dataBits = 0;
    // "COM2:2400,n,9,1" fails here with BaudRate and Parity already set and ByteSize untouched.
    if (!Skip(p, ',') || !ReadNumber(p, dataBits) || dataBits < 5 || dataBits > 8) return -1;
    dcb.ByteSize = static_cast<std::uint8_t>(dataBits);

    if (!Skip(p, ',') || !ReadStopBits(p, dcb.StopBits)) return -1;
    return 0;
}
