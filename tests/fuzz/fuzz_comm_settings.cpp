// Line-settings strings. Arbitrary text is accepted only when it is
// "COMn:baud,parity,data,stop" and then means exactly what the fields hold;
// a string built from the input's first bytes out of valid parts is always
// accepted with exactly those parts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "protocol/comm_settings.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes one or more digits; the number without its leading zeros.
bool TakeDigits(std::string_view& text, std::string& number) {
    std::size_t n = 0;
    while (n < text.size() && IsDigit(text[n])) ++n;
    if (n == 0) return false;
    std::size_t first = 0;
    while (first + 1 < n && text[first] == '0') ++first;
    number = std::string(text.substr(first, n - first));
    text.remove_prefix(n);
    return true;
}

bool Take(std::string_view& text, char c) {
    if (text.empty() || Lower(text.front()) != c) return false;
    text.remove_prefix(1);
    return true;
}

const char* StopText(std::uint8_t stopBits) {
    switch (stopBits) {
        case 1: return "1";
        case 2: return "2";
        case kOneAndHalfStopBits: return "1.5";
        default: return nullptr;
    }
}

// Fields the settings string does not speak of, set to what no parse gives.
DCB Untouched() {
    DCB dcb;
    dcb.Id = 7;
    dcb.Parity = '\0';
    dcb.StopBits = 0;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = true;
    return dcb;
}

void CheckOthersAlone(const DCB& dcb) {
    FUZZ_CHECK(dcb.Id == 7);
    FUZZ_CHECK(dcb.fOutxCtsFlow && dcb.fOutxDsrFlow && dcb.fOutX && dcb.fInX);
}

// An accepted string, read by its grammar, must say what dcb holds.
void CheckAccepted(std::string_view text, const DCB& dcb) {
    CheckOthersAlone(dcb);
    FUZZ_CHECK(dcb.BaudRate > 0);
    FUZZ_CHECK(dcb.ByteSize >= 5 && dcb.ByteSize <= 8);
    FUZZ_CHECK(std::string_view("neoms").find(dcb.Parity) != std::string_view::npos);
    const char* stop = StopText(dcb.StopBits);
    FUZZ_CHECK(stop != nullptr);

    std::string port, baud, byteSize;
    FUZZ_CHECK(Take(text, 'c') && Take(text, 'o') && Take(text, 'm'));
    FUZZ_CHECK(TakeDigits(text, port) && Take(text, ':'));
    FUZZ_CHECK(TakeDigits(text, baud) && baud == std::to_string(dcb.BaudRate));
    FUZZ_CHECK(Take(text, ',') && Take(text, dcb.Parity));
    FUZZ_CHECK(Take(text, ',') && TakeDigits(text, byteSize) && byteSize == std::to_string(dcb.ByteSize));
    FUZZ_CHECK(Take(text, ',') && text == stop);
}

std::uint32_t Word(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// Prefix case, port, baud, parity, data bits and stop bits from eight bytes.
void CheckBuilt(const std::uint8_t* bytes) {
    constexpr std::array<const char*, 4> kPrefixes = {"COM", "com", "Com", "cOM"};
    constexpr std::string_view kParities = "neomsNEOMS";
    constexpr std::array<std::uint8_t, 3> kStops = {1, 2, kOneAndHalfStopBits};

    const std::uint32_t baud = Word(bytes + 1) == 0 ? 1 : Word(bytes + 1);
    const char parity = kParities[bytes[5] % kParities.size()];
    const auto byteSize = static_cast<std::uint8_t>(5 + bytes[6] % 4);
    const std::uint8_t stop = kStops[bytes[7] % kStops.size()];

    const std::string text = std::string(kPrefixes[bytes[0] & 3]) + std::to_string(bytes[0] >> 2) + ":" +
                             std::to_string(baud) + "," + parity + "," + std::to_string(byteSize) + "," +
                             StopText(stop);
    DCB dcb = Untouched();
    FUZZ_CHECK(ParseCommSettings(text.c_str(), dcb) == 0);
    CheckOthersAlone(dcb);
    FUZZ_CHECK(dcb.BaudRate == baud);
    FUZZ_CHECK(dcb.Parity == Lower(parity));
    FUZZ_CHECK(dcb.ByteSize == byteSize);
    FUZZ_CHECK(dcb.StopBits == stop);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    DCB dcb = Untouched();
    // The parser sees the text up to its first NUL, as a C string caller gives it.
    if (ParseCommSettings(text.c_str(), dcb) == 0) {
        CheckAccepted(text.c_str(), dcb);
    } else {
        CheckOthersAlone(dcb);
    }
    if (size >= 8) CheckBuilt(data);
    return 0;
}
