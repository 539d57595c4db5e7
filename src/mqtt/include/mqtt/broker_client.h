// The connection to the broker, on libmosquitto driven by Qt's event loop:
// its socket watched for reading, and for writing while it has bytes to
// send; its keepalive checked as packets go and come, and by a slow timer.
// Nothing here waits: the connect, which may resolve a host name, runs on a
// thread of its own, and the panel goes on meanwhile. A lost or refused
// connection is tried again after one second, then twice as long each time
// up to a minute.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include "mqtt/broker_settings.h"
#include "mqtt/discovery.h"
#include "mqtt/mqtt_tools.h"

struct mosquitto;
struct mosquitto_message;

namespace mqtt {

class BrokerClient final : public Broker {
public:
    BrokerClient(BrokerSettings settings, const std::string& clientId, const Retained& will, std::ostream& err);
    // Waits for a connect in progress: at most as long as the resolver takes.
    ~BrokerClient() override;
    BrokerClient(const BrokerClient&) = delete;
    BrokerClient& operator=(const BrokerClient&) = delete;

    void Start() override;
    void Publish(const std::string& topic, const std::string& payload, bool retain, Qos qos) override;
    void Subscribe(const std::string& filter) override;
    void OnConnected(std::function<void()> handler) override { onConnected_ = std::move(handler); }
    void OnMessage(std::function<void(const std::string& topic, const std::string& payload)> handler) override {
        onMessage_ = std::move(handler);
    }

private:
    static void ConnectDone(mosquitto*, void* self, int rc);
    static void DisconnectDone(mosquitto*, void* self, int rc);
    static void MessageIn(mosquitto*, void* self, const mosquitto_message* message);

    void Connect();
    void AfterConnectCall(int rc, int error);
    void Read();
    void Write();
    void Quiet();
    void KeepAlive();
    // Follows the socket as libmosquitto has it after each of its calls.
    void Watch();
    void Retry(const std::string& why);

    BrokerSettings settings_;
    std::ostream& err_;
    mosquitto* mosq_ = nullptr;
    QObject context_;
    std::unique_ptr<QSocketNotifier> read_, write_;
    QTimer quiet_, retry_;
    std::thread connector_;
    bool connecting_ = false;  // the connector has mosq_ to itself
    bool connected_ = false;
    bool toldLost_ = false;
    std::chrono::seconds delay_;
    std::string lost_;  // why the connection went
    std::function<void()> onConnected_;
    std::function<void(const std::string&, const std::string&)> onMessage_;
};

}  // namespace mqtt
