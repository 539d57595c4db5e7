// One poll cycle's receive steps and its decode on arbitrary bytes, then a
// decode of all of them. The first byte picks two chunk sizes that the reads
// alternate between, the second how many reads make the cycle; the rest is
// what the supply sent.
//
// One cycle an input: the text is emptied at every decode, so a second cycle
// only repeats what another input checks on its own, while its higher hit
// counts reward the fuzzer for ever longer inputs. The checks stay linear in
// the text and allocate nothing.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "protocol/decode.h"
#include "protocol/protocol.h"

namespace {

// Reads of one byte up to bursts far beyond the collected text's limit.
constexpr std::array<std::size_t, 16> kChunkSizes = {1, 2, 3, 5, 7, 9, 13, 17, 31, 64, 99, 100, 101, 257, 1024, 2000};
constexpr std::size_t kMaxCollected = 100;
constexpr std::size_t kNone = std::string_view::npos;

// The field index of each byte that is a reply tag, the status tag after them.
constexpr std::size_t kStatusSlot = protocol::kFieldCount;
constexpr std::array<std::size_t, 256> kSlotOfByte = [] {
    std::array<std::size_t, 256> slots{};
    slots.fill(kNone);
    for (std::size_t i = 0; i < protocol::kFieldCount; ++i) {
        slots[static_cast<unsigned char>(protocol::kFields[i].tag)] = i;
    }
    slots[static_cast<unsigned char>(protocol::kStatusTag)] = kStatusSlot;
    return slots;
}();

// Where each tag first occurs, in one pass over the text.
std::array<std::size_t, kStatusSlot + 1> FirstTags(std::string_view text) {
    std::array<std::size_t, kStatusSlot + 1> first;
    first.fill(kNone);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t slot = kSlotOfByte[static_cast<unsigned char>(text[i])];
        if (slot != kNone && first[slot] == kNone) first[slot] = i;
    }
    return first;
}

bool FlagAt(std::string_view text, std::size_t statusAt, std::size_t position) {
    const std::size_t i = statusAt + position;
    return i < text.size() && text[i] == '1';
}

void CheckDecode(std::string_view text) {
    const decode::CycleReply reply = decode::DecodeCycle(text);
    const auto first = FirstTags(text);
    for (std::size_t i = 0; i < protocol::kFieldCount; ++i) {
        const protocol::ReplyField& field = protocol::kFields[i];
        FUZZ_CHECK(reply.fields[i].has_value() == (first[i] != kNone));
        if (!reply.fields[i]) continue;
        // The characters after the tag, at most the width, fewer at the end.
        const std::size_t from = first[i] + 1;
        const std::size_t count = std::min(field.width, text.size() - from);
        FUZZ_CHECK(reply.fields[i]->size() <= field.width);
        FUZZ_CHECK(std::string_view(*reply.fields[i]) == text.substr(from, count));
    }

    const std::size_t statusAt = first[kStatusSlot];
    FUZZ_CHECK(reply.status.has_value() == (statusAt != kNone));
    if (!reply.status) return;
    FUZZ_CHECK(reply.status->output == FlagAt(text, statusAt, 1));
    FUZZ_CHECK(reply.status->overtemp == FlagAt(text, statusAt, 2));
    FUZZ_CHECK(reply.status->fine == FlagAt(text, statusAt, 3));
    FUZZ_CHECK(reply.status->remote == FlagAt(text, statusAt, 5));
    FUZZ_CHECK(reply.status->locked == FlagAt(text, statusAt, 6));
}

// One read: the text before it joined with the bytes, emptied past the limit,
// less one final LF. A text that still ends in LF had two.
void CheckStep(std::string& collected, std::string_view bytes) {
    std::array<char, kMaxCollected> before;
    const std::size_t kept = collected.size();
    FUZZ_CHECK(kept <= before.size());
    collected.copy(before.data(), kept);
    const std::size_t joined = kept + bytes.size();
    const char last = !bytes.empty() ? bytes.back() : kept > 0 ? before[kept - 1] : '\0';

    decode::AppendReceived(collected, bytes);
    FUZZ_CHECK(collected.size() <= kMaxCollected);
    if (joined > kMaxCollected) {
        FUZZ_CHECK(collected.empty());
        return;
    }
    const std::size_t expected = joined - (last == '\n' ? 1 : 0);
    FUZZ_CHECK(collected.size() == expected);
    const std::string_view now(collected);
    const std::size_t fromBefore = std::min(kept, expected);
    FUZZ_CHECK(now.substr(0, fromBefore) == std::string_view(before.data(), fromBefore));
    FUZZ_CHECK(now.substr(fromBefore) == bytes.substr(0, expected - fromBefore));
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
    std::size_t at = 0;
    for (std::size_t reads = 0; reads < readsPerCycle && at < received.size(); ++reads) {
        const std::string_view bytes = received.substr(at, chunk[reads % 2]);
        at += bytes.size();
        CheckStep(collected, bytes);
    }
    CheckDecode(collected);
    CheckDecode(received);
    return 0;
}
