/*
 * Answers VXI-11 calls on two TCP listeners, core and abort, for one shared instrument. Accept
 * wraps each socket in an RpcConnection, which hands over one call at a time; Serves checks
 * program and version, Handle decodes the arguments, and a handler answers at once or through
 * WaitFor. A call that cannot finish stays in waits_ until a retry succeeds, its deadline passes,
 * the abort channel ends it or its connection closes. Links belong to the connection that made
 * them and go with it. New replies, drained sessions and freed locks lead to QueueRetry, which
 * leaves the retry to the event loop.
 */
#include "vxi11/server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <list>
#include <map>
#include <utility>
#include <variant>
#include <vector>

#include "portmapper.h"
#include "rpc_connection.h"
#include "rpc_message.h"
#include "scpi/client_registry.h"
#include "scpi/instrument.h"
#include "scpi/listen_address.h"
#include "scpi/session.h"
#include "vxi11/link.h"
#include "vxi11_rpc.h"

namespace vxi11 {
namespace {

// The protocol's error codes.
constexpr long kNoError = 0;
constexpr long kDeviceNotAccessible = 3;
constexpr long kInvalidLink = 4;
constexpr long kChannelNotEstablished = 6;
constexpr long kNotSupported = 8;
constexpr long kOutOfResources = 9;
constexpr long kLocked = 11;
constexpr long kNoLockHeld = 12;
constexpr long kIoTimeout = 15;
constexpr long kAborted = 23;

// The call's flags.
constexpr long kWaitLock = 1;
constexpr long kEnd = 8;
// The flags are bits of one word: 137 = 128 + 8 + 1 sets all three.
constexpr long kTermCharSet = 128;

constexpr const char* kDevice = "inst0";
// What one write may carry, and one read give.
constexpr unsigned long kMaxReceive = 4096;
// Half of the 128 KiB that Encode has for a reply, so a full read fits along with its header.
constexpr unsigned long kMaxRead = 64 * 1024;
// Core and abort channels together: a link each, and some to spare.
constexpr std::size_t kMaxConnections = 4 * scpi::ClientRegistry::kMaxClients;

// The generated routines each take their own type; the call takes any.
template <class Function>
xdrproc_t Xdr(Function function) {
    return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(function));
}

// QTimer takes an int, while the protocol's timeouts are unsigned: 4294967295 ms becomes
// 2147483647 instead of a negative interval.
int TimerMs(unsigned long ms) { return static_cast<int>(std::min<unsigned long>(ms, INT_MAX)); }

}  // namespace

// Holds the listeners, the connections, the links and the waiting calls. Much of it can be
// re-entered: answering a call may bring in the connection's next one, or close the connection,
// before the answer returns. That is why loops here work on copied ids and look each one up again.
class Server::Channels {
public:
    Channels(scpi::Instrument& instrument, Log log)
        : instrument_(instrument),
          log_(std::move(log)),
          // A lock freed by any client may let a waiting call go on.
          lockFreed_(instrument.Clients().OnLockFreed([this] { QueueRetry(); })) {
        QObject::connect(&core_, &QTcpServer::newConnection, [this] { Accept(core_, true); });
        QObject::connect(&abort_, &QTcpServer::newConnection, [this] { Accept(abort_, false); });
    }

    ~Channels() {
        // Unsubscribed first, so that the locks freed by Leave below no longer call back into an
        // object being destroyed.
        instrument_.Clients().Unsubscribe(lockFreed_);
        waits_.clear();
        // Deleted directly and not through Close, so Closed does not run and change the maps
        // meanwhile. The socket is the connection's child and goes with it.
        for (RpcConnection* connection : std::exchange(connections_, {})) delete connection;
        owners_.clear();
        // Leave needs the origin, which the link holds, so the links are cleared after the loop.
        for (const auto& [lid, link] : links_) instrument_.Clients().Leave(link->Origin());
        links_.clear();
    }

    std::optional<std::string> Start(const std::string& address, quint16 port) {
        const auto resolved = scpi::ResolveListenAddress(address);
        if (const auto* why = std::get_if<std::string>(&resolved)) return *why;
        // The first resolved address that can be listened on is used; the rest are not tried.
        for (const std::string& host : std::get<std::vector<std::string>>(resolved)) {
            if (core_.listen(QHostAddress(QString::fromStdString(host)), port)) break;
        }
        if (!core_.isListening())
            return "cannot listen on " + address + ":" + std::to_string(port) + ": " +
                   core_.errorString().toStdString();
        // Port 0 takes any free port. Clients need no portmapper entry for it, since the reply to
        // create_link tells them the number.
        if (!abort_.listen(core_.serverAddress(), 0))
            return "cannot listen for the abort channel: " + abort_.errorString().toStdString();
        // Registered last and with the port really bound, which differs from the one asked for
        // when that was 0.
        if (auto why = PortmapperEntry::Register(core_.serverAddress().toString().toStdString(), core_.serverPort(),
                                                 registration_)) {
            // Without its entry the server counts as not started, so neither listener is left
            // open.
            core_.close();
            abort_.close();
            return why;
        }
        return std::nullopt;
    }

    // Declared first and so destroyed last: the portmapper entry goes before the listener it
    // points to, and the deadline timers, its children, go with it.
    QTcpServer core_;

private:
    // Everything needed to answer one call later: the connection, the xid that pairs the reply
    // with the call, and the encoder. The connection is a bare pointer; Closed drops the waits
    // that hold a copy before the connection is deleted.
    template <class Result>
    struct Reply {
        RpcConnection* connection;
        std::uint32_t xid;
        xdrproc_t encode;
        void operator()(const Result& result) const { connection->Answer(SuccessReply(xid, encode, &result)); }
    };
    using ErrorReply = Reply<Device_Error>;
    // One call that could not finish yet. It is named by id because the list may change while an
    // attempt or an answer runs, which would leave an iterator dangling.
    struct Wait {
        std::uint64_t id;
        RpcConnection* connection;
        long lid;
        std::function<bool()> attempt;   // true once it has answered
        std::function<void(long)> fail;  // answers with the error
        QTimer* deadline;                // the core channel's, so that none outlives the server
    };

    void Accept(QTcpServer& server, bool core) {
        // One newConnection signal may stand for several sockets, so the queue is emptied.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // Links are few; connections without one are not let pile up.
            if (connections_.size() >= kMaxConnections) {
                log_("VXI-11 connection from " + socket->peerAddress().toString().toStdString() +
                     " refused: " + std::to_string(kMaxConnections) + " are open");
                delete socket;
                continue;
            }
            // No QObject parent: connections_ owns it, and it is deleted in Closed or in the
            // destructor. The socket becomes its child.
            auto* connection = new RpcConnection(
                socket,
                [this, core](RpcConnection& c, const Call& call) { core ? ServeCore(c, call) : ServeAbort(c, call); },
                nullptr);
            connections_.push_back(connection);
            QObject::connect(connection, &RpcConnection::Closed, connection,
                             [this](RpcConnection* gone) { Closed(gone); });
        }
    }

    // Decodes the arguments, runs the handler and frees them. They are gone once the handler
    // returns, so a handler that may wait must copy what its attempt needs, as Write does with the
    // data.
    template <class Arguments, class Result>
    void Handle(RpcConnection& connection, const Call& call, xdrproc_t decode, xdrproc_t encode,
                void (Channels::*handler)(RpcConnection&, const Reply<Result>&, const Arguments&)) {
        // Zeroed, so that XDR finds null pointers and allocates for strings and data itself.
        Arguments arguments{};
        if (DecodeArguments(call, decode, &arguments)) {
            (this->*handler)(connection, Reply<Result>{&connection, call.xid, encode}, arguments);
        } else {
            connection.Answer(RefusedReply(call.xid, GARBAGE_ARGS));
        }
        // Also after a failed decode, which may have allocated some of the members.
        FreeArguments(decode, &arguments);
    }

    // Whether the call is for program at its one version; answered if not.
    static bool Serves(RpcConnection& connection, const Call& call, std::uint32_t program) {
        if (call.program != program) {
            connection.Answer(RefusedReply(call.xid, PROG_UNAVAIL));
        } else if (call.version != 1) {
            connection.Answer(RefusedReply(call.xid, PROG_MISMATCH));
        } else if (call.procedure == 0) {
            // Procedure 0 is the null call of ONC RPC: no arguments, an empty result, used to see
            // whether a server is there.
            connection.Answer(SuccessReply(call.xid, Xdr(xdr_void), nullptr));
        } else {
            return true;
        }
        return false;
    }

    // Pairs each procedure with its argument decoder, result encoder and handler. The encoder must
    // match the handler's Result type, because Xdr casts away the types and the compiler cannot
    // check the pair.
    void ServeCore(RpcConnection& c, const Call& call) {
        if (!Serves(c, call, DEVICE_CORE)) return;
        const auto x = [](auto function) { return Xdr(function); };
        const xdrproc_t generic = x(xdr_Device_GenericParms);
        const xdrproc_t error = x(xdr_Device_Error);
        switch (call.procedure) {
            case create_link:
                return Handle(c, call, x(xdr_Create_LinkParms), x(xdr_Create_LinkResp), &Channels::CreateLink);
            case device_write:
                return Handle(c, call, x(xdr_Device_WriteParms), x(xdr_Device_WriteResp), &Channels::Write);
            case device_read: return Handle(c, call, x(xdr_Device_ReadParms), x(xdr_Device_ReadResp), &Channels::Read);
            case device_readstb: return Handle(c, call, generic, x(xdr_Device_ReadStbResp), &Channels::ReadStatusByte);
            case device_trigger: return Handle(c, call, generic, error, &Channels::NotSupported<Device_GenericParms>);
            case device_clear: return Handle(c, call, generic, error, &Channels::Clear);
            case device_remote: return Handle(c, call, generic, error, &Channels::Remote);
            case device_local: return Handle(c, call, generic, error, &Channels::Local);
            case device_lock: return Handle(c, call, x(xdr_Device_LockParms), error, &Channels::Lock);
            case device_unlock: return Handle(c, call, x(xdr_Device_Link), error, &Channels::Unlock);
            case device_enable_srq:
                return Handle(c, call, x(xdr_Device_EnableSrqParms), error,
                              &Channels::NotSupported<Device_EnableSrqParms>);
            case device_docmd:
                return Handle(c, call, x(xdr_Device_DocmdParms), x(xdr_Device_DocmdResp), &Channels::NoCommands);
            case destroy_link: return Handle(c, call, x(xdr_Device_Link), error, &Channels::DestroyLink);
            case create_intr_chan:
                return Handle(c, call, x(xdr_Device_RemoteFunc), error, &Channels::NotSupported<Device_RemoteFunc>);
            case destroy_intr_chan: return Handle(c, call, x(xdr_void), error, &Channels::NoInterruptChannel);
            default: return c.Answer(RefusedReply(call.xid, PROC_UNAVAIL));
        }
    }

    void ServeAbort(RpcConnection& c, const Call& call) {
        if (!Serves(c, call, DEVICE_ASYNC)) return;
        if (call.procedure != device_abort) return c.Answer(RefusedReply(call.xid, PROC_UNAVAIL));
        Handle(c, call, Xdr(xdr_Device_Link), Xdr(xdr_Device_Error), &Channels::Abort);
    }

    // Joins the instrument's clients, makes the link and, if asked, waits for the lock before
    // answering. The link is already in the maps during that wait, so closing the connection
    // removes it like any other.
    void CreateLink(RpcConnection& connection, const Reply<Create_LinkResp>& reply, const Create_LinkParms& p) {
        const auto answer = [&, reply](long error, long lid) {
            reply(Create_LinkResp{error, lid, abort_.serverPort(), kMaxReceive});
        };
        if (std::string(p.device) != kDevice) return answer(kDeviceNotAccessible, 0);
        // Settled before Join because the disconnect callback captures it, but counted in nextLid_
        // only once Join succeeds. Ids start at 1, so the 0 in a failed reply names no link.
        const long lid = nextLid_ + 1;
        const std::optional<supply::Origin> origin = instrument_.Clients().Join(
            scpi::Protocol::kVxi11, connection.Peer().toStdString(), [this, lid] { Disconnect(lid); });
        if (!origin) {
            log_("VXI-11 link from " + connection.Peer().toStdString() +
                 " refused: " + std::to_string(scpi::ClientRegistry::kMaxClients) + " clients are connected");
            return answer(kOutOfResources, 0);
        }
        nextLid_ = lid;
        links_.emplace(lid, std::make_unique<Link>(instrument_, *origin, [this, lid] { Changed(lid); }));
        owners_[lid] = &connection;
        if (!p.lockDevice) return answer(kNoError, lid);
        WaitFor(
            connection, lid, p.lock_timeout, kLocked,
            [this, lid, reply] {
                // The link is looked up again at each attempt; it is still there, because a link's
                // waits are dropped before the link is removed.
                if (!instrument_.Clients().RequestLock(links_.at(lid)->Origin())) return false;
                reply(Create_LinkResp{kNoError, lid, abort_.serverPort(), kMaxReceive});
                return true;
            },
            [this, lid, reply](long error) {
                // The client never learns this lid, so the link and its place among the clients
                // are given up before the error is sent.
                Remove(lid);
                reply(Create_LinkResp{error, 0, abort_.serverPort(), kMaxReceive});
            });
    }

    // Takes one part of a message. Parts that command a setting respect another client's lock,
    // queries pass it, and both wait while the session's queue is full.
    void Write(RpcConnection& connection, const Reply<Device_WriteResp>& reply, const Device_WriteParms& p) {
        Link* link = Find(connection, p.lid);
        if (!link) return reply(Device_WriteResp{kInvalidLink, 0});
        // Copied, because the decoded arguments are freed when this handler returns and the
        // attempt may run later.
        std::string data(p.data.data_val, p.data.data_len);
        const bool end = (p.flags & kEnd) != 0;
        // Judged together with the unfinished message, since a command may be split between two
        // writes and mean nothing in either part alone.
        const bool setting = CommandsSetting(link->Pending() + data);
        const long lid = p.lid;
        // Decides once which timeout and error apply: lock_timeout and 11 when the lock stands in
        // the way now, io_timeout and 15 when only room in the session can be missing.
        const bool locked = setting && LockedElsewhere(lid);
        if (locked && !(p.flags & kWaitLock)) return reply(Device_WriteResp{kLocked, 0});
        WaitFor(
            connection, lid, locked ? p.lock_timeout : p.io_timeout, locked ? kLocked : kIoTimeout,
            [this, lid, link, data = std::move(data), end, setting, reply] {
                // Asked anew at each attempt, as another client may have taken the lock while this
                // call waited for room.
                if ((setting && LockedElsewhere(lid)) || link->Full()) return false;
                link->Write(data, end);
                reply(Device_WriteResp{kNoError, static_cast<u_long>(data.size())});
                return true;
            },
            [reply](long error) {
                reply(Device_WriteResp{error, 0});
            });
    }

    // Waits for a reply and gives at most one part of it. What is left of the reply stays in the
    // link for the next read.
    void Read(RpcConnection& connection, const Reply<Device_ReadResp>& reply, const Device_ReadParms& p) {
        Link* link = Find(connection, p.lid);
        if (!link) return reply(Device_ReadResp{kInvalidLink, 0, {0, nullptr}});
        // A request for 100000 bytes is served as one for 65536, and the request-count reason then
        // refers to the smaller number.
        const std::size_t size = std::min<unsigned long>(p.requestSize, kMaxRead);
        const std::optional<char> termChar = p.flags & kTermCharSet ? std::optional<char>(p.termChar) : std::nullopt;
        WaitFor(
            connection, p.lid, p.io_timeout, kIoTimeout,
            [link, size, termChar, reply] {
                // A successful Read takes the bytes out of the link, so the answer has to follow
                // in the same attempt.
                std::optional<ReadPart> part = link->Read(size, termChar);
                if (!part) return false;
                // The result points into part, which is enough because the reply is encoded before
                // this call returns.
                reply(Device_ReadResp{
                    kNoError, part->reason, {static_cast<u_int>(part->data.size()), part->data.data()}});
                return true;
            },
            [reply](long error) {
                reply(Device_ReadResp{error, 0, {0, nullptr}});
            });
    }

    void ReadStatusByte(RpcConnection& connection, const Reply<Device_ReadStbResp>& reply,
                        const Device_GenericParms& p) {
        // Answered at once, so a client can poll for the reply-waiting bit instead of blocking in
        // a read.
        Link* link = Find(connection, p.lid);
        reply(link ? Device_ReadStbResp{kNoError, link->StatusByte()} : Device_ReadStbResp{kInvalidLink, 0});
    }

    void Clear(RpcConnection& connection, const ErrorReply& reply, const Device_GenericParms& p) {
        Link* link = Find(connection, p.lid);
        if (!link) return reply(Device_Error{kInvalidLink});
        link->Clear();
        reply(Device_Error{kNoError});
    }

    void Remote(RpcConnection& connection, const ErrorReply& reply, const Device_GenericParms& p) {
        Feed(connection, reply, p, "SYST:REM");
    }
    void Local(RpcConnection& connection, const ErrorReply& reply, const Device_GenericParms& p) {
        Feed(connection, reply, p, "SYST:LOC");
    }

    // As the client's own line would: through the link's session, in its order.
    void Feed(RpcConnection& connection, const ErrorReply& reply, const Device_GenericParms& p, const char* line) {
        Link* link = Find(connection, p.lid);
        if (!link) return reply(Device_Error{kInvalidLink});
        const long lid = p.lid;
        // Remote and local count as settings: another client's lock refuses them at once unless
        // the call asks to wait.
        if (LockedElsewhere(lid) && !(p.flags & kWaitLock)) return reply(Device_Error{kLocked});
        WaitFor(
            connection, lid, LockedElsewhere(lid) ? p.lock_timeout : p.io_timeout,
            LockedElsewhere(lid) ? kLocked : kIoTimeout,
            [this, lid, link, line, reply] {
                // The session's queue limit holds for these lines too, so they wait for room like
                // a client's own write.
                if (LockedElsewhere(lid) || link->Full()) return false;
                link->Feed(line);
                reply(Device_Error{kNoError});
                return true;
            },
            [reply](long error) { reply(Device_Error{error}); });
    }

    void Lock(RpcConnection& connection, const ErrorReply& reply, const Device_LockParms& p) {
        if (!Find(connection, p.lid)) return reply(Device_Error{kInvalidLink});
        const long lid = p.lid;
        // Without the wait flag a lock held elsewhere is refused at once; with it the call stays
        // until the lock is free or lock_timeout passes.
        if (LockedElsewhere(lid) && !(p.flags & kWaitLock)) return reply(Device_Error{kLocked});
        WaitFor(
            connection, lid, p.lock_timeout, kLocked,
            [this, lid, reply] {
                if (!instrument_.Clients().RequestLock(links_.at(lid)->Origin())) return false;
                reply(Device_Error{kNoError});
                return true;
            },
            [reply](long error) { reply(Device_Error{error}); });
    }

    void Unlock(RpcConnection& connection, const ErrorReply& reply, const long& lid) {
        const Link* link = Find(connection, lid);
        if (!link) return reply(Device_Error{kInvalidLink});
        // LockedElsewhere cannot tell a lock of one's own from no lock at all, so the client list
        // is asked instead.
        if (!HoldsLock(*link)) return reply(Device_Error{kNoLockHeld});
        instrument_.Clients().ReleaseLock(link->Origin());
        reply(Device_Error{kNoError});
    }

    void DestroyLink(RpcConnection& connection, const ErrorReply& reply, const long& lid) {
        if (!Find(connection, lid)) return reply(Device_Error{kInvalidLink});
        Remove(lid);
        reply(Device_Error{kNoError});
    }

    template <class Arguments>
    void NotSupported(RpcConnection&, const ErrorReply& reply, const Arguments&) {
        reply(Device_Error{kNotSupported});
    }
    void NoCommands(RpcConnection&, const Reply<Device_DocmdResp>& reply, const Device_DocmdParms&) {
        reply(Device_DocmdResp{kNotSupported, {0, nullptr}});
    }
    // The call has no arguments; the char only gives Handle a type to declare, and xdr_void leaves
    // it untouched.
    void NoInterruptChannel(RpcConnection&, const ErrorReply& reply, const char&) {
        reply(Device_Error{kChannelNotEstablished});
    }

    // From any connection: the abort channel is one of its own.
    void Abort(RpcConnection&, const ErrorReply& reply, const long& lid) {
        if (!links_.contains(lid)) return reply(Device_Error{kInvalidLink});
        // Ids are collected first, because Fail erases from waits_. A call that comes in after one
        // of these answers is not aborted.
        std::vector<std::uint64_t> aborted;
        for (const Wait& wait : waits_)
            if (wait.lid == lid) aborted.push_back(wait.id);
        for (std::uint64_t id : aborted) Fail(id, kAborted);
        reply(Device_Error{kNoError});
    }

    // A lid is valid only on the connection that created it; on any other the caller answers with
    // kInvalidLink. owners_ and links_ hold the same lids, so at() finds the link.
    Link* Find(RpcConnection& connection, long lid) {
        const auto owner = owners_.find(lid);
        if (owner == owners_.end() || owner->second != &connection) return nullptr;
        return links_.at(lid).get();
    }
    // Another client of the instrument, over either protocol, holds the lock.
    bool LockedElsewhere(long lid) const { return instrument_.Clients().LockedOut(links_.at(lid)->Origin()); }
    bool HoldsLock(const Link& link) const {
        for (const scpi::ClientInfo& client : instrument_.Clients().List())
            if (client.origin.client == link.Origin().client) return client.holdsLock;
        return false;
    }

    // Tries the call at once and otherwise keeps it with a deadline. attempt must change nothing
    // when it returns false and must have answered when it returns true; fail answers with the
    // error. A bare Link pointer in them stays good: only the owning connection can destroy the
    // link, and it serves no other call until this one is answered.
    void WaitFor(RpcConnection& connection, long lid, unsigned long timeoutMs, long timeoutError,
                 std::function<bool()> attempt, std::function<void(long)> fail) {
        if (attempt()) return;
        const std::uint64_t id = ++nextWait_;
        auto* deadline = new QTimer(&core_);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, [this, id, timeoutError] { Fail(id, timeoutError); });
        // A timeout of 0 fires on a later pass of the event loop, so such a call still fails
        // through Fail.
        deadline->start(TimerMs(timeoutMs));
        waits_.push_back(Wait{id, &connection, lid, std::move(attempt), std::move(fail), deadline});
    }

    // Every waiting call tries again: a reply came, a lock went, room was made.
    void Retry() {
        // A snapshot: calls that join waits_ during this pass have just made their own attempt.
        std::vector<std::uint64_t> ids;
        for (const Wait& wait : waits_) ids.push_back(wait.id);
        for (std::uint64_t id : ids) {
            const auto wait = Find(id);
            // An earlier answer in this pass may have closed this call's connection and dropped
            // its wait.
            if (wait == waits_.end()) continue;
            // Taken out first: its answer may bring the connection's next call in.
            std::function<bool()> attempt = std::move(wait->attempt);
            // The local copy keeps the captured values alive even if the answer closes the
            // connection and Closed erases the wait while attempt is running.
            if (attempt()) {
                // Dropped by id, not by connection, which may already have a new wait for its next
                // call.
                Drop(id);
            } else if (const auto still = Find(id); still != waits_.end()) {
                // Put back for the next retry. Until then the wait holds an empty function, which
                // is harmless as long as Retry does not run inside itself.
                still->attempt = std::move(attempt);
            }
        }
    }

    void Fail(std::uint64_t id, long error) {
        const auto wait = Find(id);
        // The call has been answered or dropped already.
        if (wait == waits_.end()) return;
        std::function<void(long)> fail = std::move(wait->fail);
        // Gone before the answer, so neither the timer nor the next call that the answer may bring
        // in meets the old wait.
        Drop(id);
        fail(error);
    }

    std::list<Wait>::iterator Find(std::uint64_t id) {
        return std::find_if(waits_.begin(), waits_.end(), [id](const Wait& wait) { return wait.id == id; });
    }
    void Drop(std::uint64_t id) {
        if (const auto wait = Find(id); wait != waits_.end()) {
            // A timer cannot go from inside its own timeout.
            wait->deadline->stop();
            wait->deadline->deleteLater();
            waits_.erase(wait);
        }
    }

    void Changed(long lid) {
        // Runs inside the link's session, so it neither closes the connection nor retries
        // directly.
        const auto link = links_.find(lid);
        if (link != links_.end() && link->second->Overflowed()) {
            // Serves also as the timer's context below: if the connection is deleted before the
            // timer fires, the Close is cancelled.
            RpcConnection* owner = owners_.at(lid);
            log_("VXI-11 link from " + owner->Peer().toStdString() + " dropped: it does not read its replies");
            // Not from inside the link's own session.
            QTimer::singleShot(0, owner, [owner] { owner->Close(); });
            return;
        }
        QueueRetry();
    }

    // Not from inside a session or the registry: an answer brings the
    // connection's next call in, which may end the link.
    void QueueRetry() {
        // Several changes in one pass of the event loop share one retry: three replies queue it
        // once.
        if (std::exchange(retryQueued_, true)) return;
        QMetaObject::invokeMethod(
            &core_,
            [this] {
                // Reset before Retry, so that a change during the pass queues another one and is
                // not lost.
                retryQueued_ = false;
                Retry();
            },
            Qt::QueuedConnection);
    }

    // Its lock goes with it.
    void Remove(long lid) {
        // Copied, because erasing the link destroys the object that holds it.
        const supply::Origin origin = links_.at(lid)->Origin();
        links_.erase(lid);
        owners_.erase(lid);
        instrument_.Clients().Leave(origin);
    }

    // At the panel's asking: the connection goes, and every link on it.
    void Disconnect(long lid) {
        const auto owner = owners_.find(lid);
        if (owner == owners_.end()) return;
        // Logged before Close, which leads to Closed and erases this owners_ entry.
        log_("VXI-11 link from " + owner->second->Peer().toStdString() + " disconnected at the panel");
        owner->second->Close();
    }

    // Cleans up after a connection: first its waits, which use the links and the connection, then
    // its links, then the connection itself. The waiting calls get no answer.
    void Closed(RpcConnection* connection) {
        std::vector<std::uint64_t> gone;
        for (const Wait& wait : waits_)
            if (wait.connection == connection) gone.push_back(wait.id);
        for (std::uint64_t id : gone) Drop(id);
        // Collected first, because Remove erases from the map being walked.
        std::vector<long> lids;
        for (const auto& [lid, owner] : owners_)
            if (owner == connection) lids.push_back(lid);
        for (long lid : lids) Remove(lid);
        connections_.erase(std::remove(connections_.begin(), connections_.end(), connection), connections_.end());
        // The signal comes from inside the connection's own Close, whose callers still use the
        // object after it returns.
        connection->deleteLater();
    }

    QTcpServer abort_;
    scpi::Instrument& instrument_;
    Log log_;
    scpi::ClientRegistry::Subscription lockFreed_;
    // Destroyed before both listeners, as members go in reverse order.
    std::optional<PortmapperEntry> registration_;
    // Held by pointer, since a link's session callbacks capture its address. A lid is added to and
    // removed from this map and owners_ together.
    std::map<long, std::unique_ptr<Link>> links_;
    std::map<long, RpcConnection*> owners_;
    std::vector<RpcConnection*> connections_;
    // The last lid given out. It only grows, so a late call with an old lid cannot reach a newer
    // link.
    long nextLid_ = 0;
    std::list<Wait> waits_;
    std::uint64_t nextWait_ = 0;
    bool retryQueued_ = false;
};

Server::Server(scpi::Instrument& instrument, Log log)
    : channels_(std::make_unique<Channels>(instrument, std::move(log))) {}

// Defined here, where Channels is complete, as unique_ptr needs to delete it.
Server::~Server() = default;

std::optional<std::string> Server::Start(const std::string& address, quint16 port) {
    return channels_->Start(address, port);
}
QHostAddress Server::Address() const { return channels_->core_.serverAddress(); }
// The port really bound, also when Start was given 0.
quint16 Server::Port() const { return channels_->core_.serverPort(); }

}  // namespace vxi11
