// Receive steps and decodes on arbitrary bytes. The first byte picks two chunk
// sizes that the reads alternate between, the second how many reads make one
// cycle, which ends in a decode; the rest is what the supply sent.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "link/protocol.h"
#include "panel/decode.h"

namespace {

// Reads of one byte up to bursts far beyond the collected text's limit.
constexpr std::array<std::size_t, 16> kChunkSizes = {1,  2,   3,   5,   7,   9,   13,  17,
                                                     31, 64,  99,  100, 101, 257, 1024, 2000};
constexpr std::size_t kMaxCollected = 100;

std::optional<std::string> ExpectedField(std::string_view text, char tag, std::size_t width) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != tag) continue;
        std::string field;
        for (std::size_t j = i + 1; j < text.size() && field.size() < width; ++j) field.push_back(text[j]);
        return field;
    }
    return std::nullopt;
}

bool FlagAt(std::string_view text, std::size_t statusAt, std::size_t position) {
    const std::size_t i = statusAt + position;
    return i < text.size() && text[i] == '1';
}

void CheckDecode(std::string_view text) {
    const decode::CycleReply reply = decode::DecodeCycle(text);
    for (std::size_t i = 0; i < protocol::kFieldCount; ++i) {
        const protocol::ReplyField& field = protocol::kFields[i];
        const std::optional<std::string> expected = ExpectedField(text, field.tag, field.width);
        FUZZ_CHECK(reply.fields[i].has_value() == expected.has_value());
        if (!reply.fields[i]) continue;
        FUZZ_CHECK(reply.fields[i]->size() <= field.width);
        FUZZ_CHECK(*reply.fields[i] == *expected);
    }

    const std::size_t statusAt = text.find('F');
    FUZZ_CHECK(reply.status.has_value() == (statusAt != std::string_view::npos));
    if (!reply.status) return;
    FUZZ_CHECK(reply.status->output == FlagAt(text, statusAt, 1));
    FUZZ_CHECK(reply.status->overtemp == FlagAt(text, statusAt, 2));
    FUZZ_CHECK(reply.status->fine == FlagAt(text, statusAt, 3));
    FUZZ_CHECK(reply.status->remote == FlagAt(text, statusAt, 5));
    FUZZ_CHECK(reply.status->locked == FlagAt(text, statusAt, 6));
}

void CheckStep(std::string& collected, std::string_view bytes) {
    const std::string joined = collected + std::string(bytes);
    std::string expected = joined.size() > kMaxCollected ? std::string() : joined;
    if (!expected.empty() && expected.back() == '\n') expected.pop_back();

    decode::AppendReceived(collected, bytes);
    FUZZ_CHECK(collected.size() <= kMaxCollected);
    // Only one final LF goes: a text that still ends in LF had two.
    FUZZ_CHECK(collected.empty() || collected.back() != '\n' || joined.ends_with("\n\n"));
    FUZZ_CHECK(collected == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t sizes = size > 0 ? data[0] : 0;
    const std::uint8_t cycle = size > 1 ? data[1] : 0;
    const std::size_t header = size < 2 ? size : 2;
    const std::string_view received(reinterpret_cast<const char*>(data) + header, size - header);
    const std::array<std::size_t, 2> chunk = {kChunkSizes[sizes & 0x0F], kChunkSizes[sizes >> 4]};
    const std::size_t readsPerCycle = 1 + cycle % 16;

    std::string collected;
    std::size_t reads = 0;
    for (std::size_t at = 0; at < received.size(); ++reads) {
        const std::string_view bytes = received.substr(at, chunk[reads % 2]);
        at += bytes.size();
        CheckStep(collected, bytes);
        if ((reads + 1) % readsPerCycle != 0) continue;
        CheckDecode(collected);
        collected.clear();
    }
    CheckDecode(collected);
    CheckDecode(received);
    return 0;
}
