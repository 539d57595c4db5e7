/*
 * Gathers received bytes and picks values out of the text by searching for tag letters, so fields
 * may be missing or come in any order.
 */
#include "protocol/decode.h"

namespace decode {

void AppendReceived(std::string& collected, std::string_view bytes) {
    collected.append(bytes);
    // 100 characters are kept; at 101 everything goes, the new bytes included.
    if (collected.size() > kMaxCollected) collected.clear();
    if (!collected.empty() && collected.back() == protocol::kLF) collected.pop_back();
}

std::optional<std::string> FindField(std::string_view text, char tag, std::size_t width) {
    const std::size_t at = text.find(tag);
    if (at == std::string_view::npos) return std::nullopt;
    // A tag at the very end gives an empty string, not nullopt, as substr accepts a start equal to
    // the size.
    return std::string(text.substr(at + 1, width));
}

std::optional<Status> ParseStatus(std::string_view text) {
    const std::size_t at = text.find(protocol::kStatusTag);
    if (at == std::string_view::npos) return std::nullopt;
    // Positions count from the tag itself, so "F100011" sets output, remote and locked, and a
    // cut-off "F1" only output.
    const auto flag = [&](std::size_t position) {
        const std::size_t i = at + position;
        return i < text.size() && text[i] == protocol::kFlagSet;
    };
    Status status;
    status.output = flag(protocol::kPosOutput);
    status.overtemp = flag(protocol::kPosOvertemp);
    status.fine = flag(protocol::kPosFine);
    status.remote = flag(protocol::kPosRemote);
    status.locked = flag(protocol::kPosLocked);
    return status;
}

CycleReply DecodeCycle(std::string_view text) {
    CycleReply reply;
    for (std::size_t i = 0; i < protocol::kFieldCount; ++i) {
        reply.fields[i] = FindField(text, protocol::kFields[i].tag, protocol::kFields[i].width);
    }
    reply.status = ParseStatus(text);
    return reply;
}

}  // namespace decode
