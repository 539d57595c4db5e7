/*
 * Turns a record into a Call and results into reply records with libtirpc's XDR routines, working
 * on memory buffers. DecodeCall reads the RPC header and leaves the arguments encoded;
 * DecodeArguments decodes them later, with the routine that fits the procedure. Both kinds of
 * reply start from Accepted and are written out by Encode.
 */
#include "rpc_message.h"

#include <array>
#include <memory>

namespace vxi11 {
namespace {

// A reply's header is a few words; its result at most a read's data.
constexpr std::size_t kMaxReply = 128 * 1024;

std::string Encode(rpc_msg& message) {
    const std::unique_ptr<char[]> buffer(new char[kMaxReply]);
    XDR xdr;
    xdrmem_create(&xdr, buffer.get(), kMaxReply, XDR_ENCODE);
    std::string record;
    // A result that does not fit in kMaxReply, or fails to encode, leaves the record empty.
    if (xdr_replymsg(&xdr, &message)) record.assign(buffer.get(), xdr_getpos(&xdr));
    xdr_destroy(&xdr);
    return record;
}

rpc_msg Accepted(std::uint32_t xid, accept_stat stat) {
    rpc_msg message{};
    message.rm_xid = xid;
    message.rm_direction = REPLY;
    message.rm_reply.rp_stat = MSG_ACCEPTED;
    message.acpted_rply.ar_verf = _null_auth;
    message.acpted_rply.ar_stat = stat;
    return message;
}

}  // namespace

std::optional<Call> DecodeCall(std::string_view record) {
    // The credentials' bodies land here, not in memory the decoder allocates.
    std::array<char, MAX_AUTH_BYTES> credentials{};
    std::array<char, MAX_AUTH_BYTES> verifier{};
    rpc_msg message{};
    message.rm_call.cb_cred.oa_base = credentials.data();
    message.rm_call.cb_verf.oa_base = verifier.data();
    XDR xdr;
    xdrmem_create(&xdr, const_cast<char*>(record.data()), static_cast<u_int>(record.size()), XDR_DECODE);
    const bool decoded = xdr_callmsg(&xdr, &message) && message.rm_direction == CALL;
    // Decoding stopped at the end of the header, so the arguments start here. The position is
    // taken before xdr_destroy ends the stream.
    const u_int position = xdr_getpos(&xdr);
    xdr_destroy(&xdr);
    if (!decoded || message.rm_call.cb_rpcvers != RPC_MSG_VERSION) return std::nullopt;
    return Call{static_cast<std::uint32_t>(message.rm_xid), static_cast<std::uint32_t>(message.rm_call.cb_prog),
                static_cast<std::uint32_t>(message.rm_call.cb_vers),
                static_cast<std::uint32_t>(message.rm_call.cb_proc), std::string(record.substr(position))};
}

// arguments must start zeroed: XDR allocates where it finds a null pointer and writes through any
// other. A failed decode may have allocated a part, so FreeArguments is due either way.
bool DecodeArguments(const Call& call, xdrproc_t decode, void* arguments) {
    XDR xdr;
    xdrmem_create(&xdr, const_cast<char*>(call.arguments.data()), static_cast<u_int>(call.arguments.size()),
                  XDR_DECODE);
    const bool decoded = decode(&xdr, arguments);
    xdr_destroy(&xdr);
    return decoded;
}

void FreeArguments(xdrproc_t decode, void* arguments) { xdr_free(decode, static_cast<char*>(arguments)); }

// The result is encoded before this returns, so it may be a local of the caller.
std::string SuccessReply(std::uint32_t xid, xdrproc_t encode, const void* result) {
    rpc_msg message = Accepted(xid, SUCCESS);
    message.acpted_rply.ar_results.where = static_cast<caddr_t>(const_cast<void*>(result));
    message.acpted_rply.ar_results.proc = encode;
    return Encode(message);
}

std::string RefusedReply(std::uint32_t xid, accept_stat stat, std::uint32_t version) {
    rpc_msg message = Accepted(xid, stat);
    // The range goes on the wire with PROG_MISMATCH; the other refusals carry none.
    message.acpted_rply.ar_vers.low = version;
    message.acpted_rply.ar_vers.high = version;
    return Encode(message);
}

}  // namespace vxi11
