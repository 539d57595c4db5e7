// ONC RPC calls and replies in a record's bytes, through libtirpc's XDR.
#pragma once

#include <rpc/rpc.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vxi11 {

struct Call {
    std::uint32_t xid = 0;
    std::uint32_t program = 0;
    std::uint32_t version = 0;
    std::uint32_t procedure = 0;
    std::string arguments;  // still in XDR
};

// nullopt when the record is no call.
std::optional<Call> DecodeCall(std::string_view record);

// Decodes the call's arguments into *arguments with decode; false when they
// do not fit it. What decoding allocated goes with FreeArguments.
bool DecodeArguments(const Call& call, xdrproc_t decode, void* arguments);
void FreeArguments(xdrproc_t decode, void* arguments);

// The record of a successful call's reply, its result encoded with encode.
std::string SuccessReply(std::uint32_t xid, xdrproc_t encode, const void* result);
// The record of a call refused for stat (no such program or procedure,
// arguments that do not decode, a version not served).
std::string RefusedReply(std::uint32_t xid, accept_stat stat, std::uint32_t version = 1);

}  // namespace vxi11
