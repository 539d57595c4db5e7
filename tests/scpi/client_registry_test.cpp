/*
 * Checks the registry of connected clients: their places, their command counts and the one lock
 * they share. Join takes a place and gives an origin, and that origin names the client in the
 * later calls until Leave frees the place. A table of steps runs against two joined clients and
 * compares the lock's owner and the number of times it came free. The tests after it cover the
 * limit of places, the list, disconnecting and the observers. Observers run inside the call that
 * causes them, so each result is checked straight after the call.
 */
#include "scpi/client_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scpi {
namespace {

using supply::Origin;
using supply::OriginKind;

// Two clients, A on a socket and B over VXI-11, and what the lock went through.
class LockTest : public ::testing::Test {
protected:
    // Both clients join before the first step, and neither can be disconnected by a callback, as
    // theirs are empty. The observer only counts, so a case sees how often the lock came free.
    void SetUp() override {
        a = registry.Join(Protocol::kSocket, "10.0.0.1:4000", {}).value();
        b = registry.Join(Protocol::kVxi11, "10.0.0.2", {}).value();
        registry.OnLockFreed([this] { ++freed; });
    }
    // Lets the table name clients by letter, since their origins exist only once SetUp has run.
    Origin Of(char who) const { return who == 'A' ? a : b; }

    ClientRegistry registry;
    Origin a, b;
    int freed = 0;
};

enum class Op { kRequest, kRelease, kLeave };

struct Step {
    Op op;
    char who;
    bool granted = false;  // what a request gets
};

// The steps run in order on a fresh registry; owner and freed are what must hold after the last
// one.
struct LockCase {
    const char* name;
    std::vector<Step> steps;
    const char* owner;
    int freed;
};

// LockTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class LockCases : public LockTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockCases, GrantsOneHolderAndFreesAsTold) {
    const LockCase& c = GetParam();
    for (const Step& step : c.steps) {
        switch (step.op) {
            case Op::kRequest:
                EXPECT_EQ(registry.RequestLock(Of(step.who)), step.granted) << step.who << " requests";
                break;
            case Op::kRelease: registry.ReleaseLock(Of(step.who)); break;
            case Op::kLeave: registry.Leave(Of(step.who)); break;
        }
    }
    EXPECT_EQ(registry.LockOwner(), c.owner);
    EXPECT_EQ(freed, c.freed);
    const std::string owner = c.owner;
    EXPECT_EQ(registry.LockedOut(a), owner.starts_with("VXI11"));
    EXPECT_EQ(registry.LockedOut(b), owner.starts_with("SOCKET"));
    // The person at the panel and the sequences are never locked out.
    for (const Origin& local : {supply::kPanelKey, supply::kTypedField, Origin{OriginKind::Sequence}}) {
        EXPECT_FALSE(registry.LockedOut(local));
    }
}

// The last number rises only when a held lock comes free, by its holder's release or leaving. In
// ReleasedByTheHolder, A's release makes it 1 and B's request then takes the lock without adding
// to it. A release by another client, or of a free lock, leaves it at 0. A client that has left is
// refused even though the lock is free.
INSTANTIATE_TEST_SUITE_P(
    Lock, LockCases,
    ::testing::Values(
        LockCase{"Free", {}, "NONE", 0}, LockCase{"Granted", {{Op::kRequest, 'A', true}}, "SOCKET 10.0.0.1:4000", 0},
        LockCase{"GrantedOverVxi11", {{Op::kRequest, 'B', true}}, "VXI11 10.0.0.2", 0},
        LockCase{"GrantedAgainToTheHolder",
                 {{Op::kRequest, 'A', true}, {Op::kRequest, 'A', true}},
                 "SOCKET 10.0.0.1:4000",
                 0},
        LockCase{"HeldElsewhere", {{Op::kRequest, 'A', true}, {Op::kRequest, 'B', false}}, "SOCKET 10.0.0.1:4000", 0},
        LockCase{
            "ReleaseByAnotherIgnored", {{Op::kRequest, 'A', true}, {Op::kRelease, 'B'}}, "SOCKET 10.0.0.1:4000", 0},
        LockCase{"ReleasedByTheHolder",
                 {{Op::kRequest, 'A', true}, {Op::kRelease, 'A'}, {Op::kRequest, 'B', true}},
                 "VXI11 10.0.0.2",
                 1},
        LockCase{"ReleaseOfAFreeLockTellsNothing", {{Op::kRelease, 'A'}}, "NONE", 0},
        LockCase{"FreedWhenTheHolderLeaves", {{Op::kRequest, 'A', true}, {Op::kLeave, 'A'}}, "NONE", 1},
        LockCase{"TakenAfterTheHolderLeft",
                 {{Op::kRequest, 'B', true}, {Op::kLeave, 'B'}, {Op::kRequest, 'A', true}},
                 "SOCKET 10.0.0.1:4000",
                 1},
        LockCase{"KeptWhenAnotherLeaves", {{Op::kRequest, 'A', true}, {Op::kLeave, 'B'}}, "SOCKET 10.0.0.1:4000", 0},
        LockCase{"NotForAClientThatLeft", {{Op::kLeave, 'A'}, {Op::kRequest, 'A', false}}, "NONE", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClientRegistry, TakesEightClientsOverAllProtocolsAndANinthWhenOneLeft) {
    ClientRegistry registry;
    std::vector<Origin> in;
    for (std::size_t i = 0; i < ClientRegistry::kMaxClients; ++i) {
        // Protocols alternate, even places on a socket and odd ones over VXI-11, so the limit is
        // seen to count both together.
        const Protocol protocol = i % 2 == 0 ? Protocol::kSocket : Protocol::kVxi11;
        // The clients share one address, so only the origin can tell them apart; the inner loop
        // compares it with all earlier ones.
        in.push_back(registry.Join(protocol, "127.0.0.1", {}).value());
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(in[j].client, in[i].client);
    }
    EXPECT_TRUE(registry.Full());
    EXPECT_FALSE(registry.Join(Protocol::kSocket, "127.0.0.1:9", {}));
    // Frees a place in the middle. The vector keeps the origin of the client that left, so the
    // last check covers it too.
    registry.Leave(in[3]);
    const auto ninth = registry.Join(Protocol::kVxi11, "127.0.0.9", {});
    ASSERT_TRUE(ninth);
    // An origin no client had before, so that a late callback of the one gone finds nothing.
    for (const Origin& origin : in) EXPECT_NE(origin.client, ninth->client);
}

TEST(ClientRegistry, ListsEachClientWithItsCommandsAndTheLock) {
    ClientRegistry registry;
    // Taken before the joins, so that each client's time of joining must lie between this and the
    // time of the check.
    const auto before = std::chrono::system_clock::now();
    const Origin a = registry.Join(Protocol::kSocket, "10.0.0.1:4000", {}).value();
    const Origin b = registry.Join(Protocol::kVxi11, "10.0.0.2", {}).value();
    registry.CountCommand(a);
    registry.CountCommand(b);
    registry.CountCommand(b);
    // The panel is no client: the list still has two entries, with counts of 1 and 2.
    registry.CountCommand(supply::kPanelKey);
    registry.RequestLock(b);
    // The checks by index rely on the list keeping the order of joining.
    const std::vector<ClientInfo> list = registry.List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].origin.client, a.client);
    EXPECT_EQ(ProtocolName(list[0].protocol), "SOCKET");
    EXPECT_EQ(list[0].address, "10.0.0.1:4000");
    EXPECT_EQ(list[0].commands, 1u);
    EXPECT_FALSE(list[0].holdsLock);
    EXPECT_EQ(ProtocolName(list[1].protocol), "VXI11");
    EXPECT_EQ(list[1].address, "10.0.0.2");
    EXPECT_EQ(list[1].commands, 2u);
    EXPECT_TRUE(list[1].holdsLock);
    for (const ClientInfo& client : list) {
        EXPECT_GE(client.since, before);
        EXPECT_LE(client.since, std::chrono::system_clock::now());
    }
}

TEST(ClientRegistry, DisconnectsThroughTheClientsServer) {
    ClientRegistry registry;
    std::vector<std::string> ended;
    // The first callback captures a by reference, and Join assigns it only afterwards. So it is
    // declared ahead and read when the callback runs.
    Origin a{}, b{};
    a = registry
            .Join(Protocol::kSocket, "10.0.0.1:4000",
                  [&] {
                      // Does what a client's server does, ending the connection and giving up the
                      // place. Leave thus runs inside Disconnect, and the registry must bear
                      // losing the entry while that entry's callback is still running.
                      ended.push_back("A");
                      registry.Leave(a);
                  })
            .value();
    b = registry.Join(Protocol::kSocket, "10.0.0.1:4001", [&] { ended.push_back("B"); }).value();
    EXPECT_TRUE(registry.Disconnect(a));
    // The client has left, so there is nothing to disconnect and its callback does not run again.
    EXPECT_FALSE(registry.Disconnect(a));
    EXPECT_EQ(ended, std::vector<std::string>{"A"});
    ASSERT_EQ(registry.Size(), 1u);
    EXPECT_EQ(registry.List()[0].address, "10.0.0.1:4001");
}

TEST(ClientRegistry, TellsItsViewOfEveryChangeUntilUnsubscribed) {
    ClientRegistry registry;
    int changes = 0;
    const auto subscription = registry.OnChange([&] { ++changes; });
    const Origin a = registry.Join(Protocol::kSocket, "10.0.0.1:4000", {}).value();
    const Origin b = registry.Join(Protocol::kVxi11, "10.0.0.2", {}).value();
    EXPECT_EQ(changes, 2);
    registry.CountCommand(a);
    EXPECT_EQ(changes, 3);
    registry.RequestLock(a);
    EXPECT_EQ(changes, 4);
    registry.RequestLock(b);  // refused: nothing changed
    EXPECT_EQ(changes, 4);
    // Leaving and freeing the lock are told as one change: the count goes from 4 to 5, not to 6.
    registry.Leave(a);  // with the lock
    EXPECT_EQ(changes, 5);
    registry.Unsubscribe(subscription);
    // A real change, but the view has unsubscribed, so the count stays at 5.
    registry.Leave(b);
    EXPECT_EQ(changes, 5);
}

// A view that closes on a change, and the lock's waiter that takes the freed
// lock, are neither called after they went nor miss their turn.
TEST(ClientRegistry, AnObserverMayUnsubscribeAnotherWhileTold) {
    ClientRegistry registry;
    const Origin a = registry.Join(Protocol::kSocket, "10.0.0.1:4000", {}).value();
    const Origin b = registry.Join(Protocol::kVxi11, "10.0.0.2", {}).value();
    registry.RequestLock(a);
    // Declared before the first observer, which captures it, and filled in once the second has
    // subscribed.
    ClientRegistry::Subscription second = 0;
    int told = 0;
    bool taken = false;
    registry.OnLockFreed([&] {
        ++told;
        // Removes the second observer while the registry is still telling them in order. It must
        // then be skipped, which is why told ends at 1 and not 2.
        registry.Unsubscribe(second);
        // The request is granted only if the lock is already free when its observers are told.
        taken = registry.RequestLock(b);
    });
    second = registry.OnLockFreed([&] { ++told; });
    registry.ReleaseLock(a);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(taken);
    EXPECT_EQ(registry.LockOwner(), "VXI11 10.0.0.2");
}

}  // namespace
}  // namespace scpi
