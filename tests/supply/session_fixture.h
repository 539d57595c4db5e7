// A session over an open fake port with the scripted toolkit: ticks in,
// the wire and the outcomes out.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_port.h"
#include "fakes/fake_toolkit.h"
#include "link/commio.h"
#include "supply/supply_session.h"

inline constexpr int kTicksPerCycle = 10;
inline constexpr supply::Origin kClientA{supply::OriginKind::NetworkClient, 1};
inline constexpr supply::Origin kClientB{supply::OriginKind::NetworkClient, 2};

// The status field of a supply in remote, with its output as given.
inline std::string StatusReply(bool output) { return output ? "F100010\r\n" : "F000010\r\n"; }

class SessionTest : public ::testing::Test {
public:
    SessionTest() { OpenPortByIndex(Com2, 1); }
    ~SessionTest() override {
        ClosePort(Com2);
        Com2.CommId = -1;
    }

    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) session.Tick();
    }
    // Ticks until the cycle in progress has been decoded, the supply
    // answering each query with its field of text ("V12.00\r\n..."), or
    // with a bare line end when text has none: a supply that answers keeps
    // the line busy.
    void Answer(const std::string& text) {
        std::map<char, std::string> fields;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            const std::size_t next = end == std::string::npos ? text.size() : end + 2;
            fields[text[at]] = text.substr(at, next - at);
            at = next;
        }
        UntilDecoded([&](char query) {
            const auto field = fields.find(query);
            port.Receive(field != fields.end() ? field->second : "\n");
        });
    }
    // Ticks until the cycle in progress has been decoded, with no reply.
    void Silent() {
        UntilDecoded([](char) {});
    }
    // The commands on the wire so far, the poll's queries left out.
    std::vector<std::string> Commands() {
        std::vector<std::string> lines;
        wire += port.TakeSent();
        for (std::size_t at = 0; at < wire.size();) {
            const std::size_t end = wire.find("\r\n", at);
            const std::string line = wire.substr(at, end - at);
            at = end == std::string::npos ? wire.size() : end + 2;
            if (line.size() > 1) lines.push_back(line);
        }
        wire.clear();
        return lines;
    }
    // Ticks at a tick's period on the port's clock, the supply answering
    // each query, its status with its output as supplyOutput, which its
    // output key toggles.
    void TickEvery(std::uint32_t ms, int count) {
        for (int i = 0; i < count; ++i) {
            port.now += ms;
            Tick();
            const std::string sent = port.TakeSent();
            wire += sent;
            for (std::size_t at = 0, end; (end = sent.find("\r\n", at)) != std::string::npos; at = end + 2) {
                const std::string line = sent.substr(at, end - at);
                if (line == "KO") supplyOutput = !supplyOutput;
                if (line.size() == 1) port.Receive(line == "F" ? StatusReply(supplyOutput) : "\n");
            }
        }
    }
    // Ticks until one decodes, telling answer each query sent; what went out
    // is kept for Commands().
    template <class Answering>
    void UntilDecoded(Answering answer) {
        for (int ticks = 0; ticks < 2 * kTicksPerCycle; ++ticks) {
            Tick();
            const std::string sent = port.TakeSent();
            wire += sent;
            for (std::size_t at = 0, end; (end = sent.find("\r\n", at)) != std::string::npos; at = end + 2)
                if (end - at == 1) answer(sent[at]);
            if (session.CycleDone == 1) return;
        }
        ADD_FAILURE() << "no decode";
    }
    // Logs what became of a command.
    supply::Done Log(std::string name) {
        return [this, name](const Result& r) {
            outcomes.push_back(name + (r.ok() ? ": ok" : r.refused() ? ": refused: " : ": failed: ") + r.reason());
        };
    }

    FakeToolkit tk;
    FakePort port;
    COMMIO Com2{port, tk};
    supply::SupplySession session{Com2};
    std::vector<std::string> outcomes;
    bool supplyOutput = true;  // as TickEvery's supply reports it
    std::string wire;          // taken from the port by the answering supply, not yet by Commands()
};
