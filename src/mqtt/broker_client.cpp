/*
 * Runs one libmosquitto connection from Qt's event loop. Connect opens it on a short-lived thread,
 * since that call can block, and a queued call brings the result back; while connecting_ is set,
 * the event loop's methods keep off mosq_. Watch then ties notifiers to the socket, Read, Write
 * and Quiet let libmosquitto work, and its callbacks note the outcome in connected_ and lost_.
 * Those three end in Watch, which on finding the socket closed starts the retry timer, and that
 * leads back to Connect.
 */
#include "mqtt/broker_client.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <mosquitto.h>
#include <openssl/ssl.h>

#include "mosquitto_setup.h"
#include "mqtt/backoff.h"

namespace mqtt {
namespace {

constexpr int kKeepaliveSeconds = 30;
// libmosquitto pings once the keepalive went by without a packet, and the
// broker drops a client silent for one and a half: the check runs after each
// publish and read, and at this period on a connection with nothing to say.
constexpr std::chrono::seconds kQuietCheck{kKeepaliveSeconds / 6};
// Commands come at least once: none is lost on the way.
constexpr int kSubscribeQos = static_cast<int>(Qos::AtLeastOnce);

void Say(std::ostream& err, const std::string& line) { err << "zeltrik: MQTT: " << line << std::endl; }

// The broker's CONNACK codes in MQTT 3.1.1: 4 is a bad user name or password, 5 is not authorised.
bool LoginRefused(int rc) { return rc == 4 || rc == 5; }

// The bytes of a TLS record beyond the packet read from it: its socket has
// nothing left to tell of them.
int TlsHeld(mosquitto* mosq) {
    const auto* ssl = static_cast<const SSL*>(mosquitto_ssl_get(mosq));
    return ssl == nullptr ? 0 : SSL_pending(ssl);
}

// Deleted once its own signal has returned: it may be the one being handled.
void Drop(std::unique_ptr<QSocketNotifier>& notifier) {
    if (!notifier) return;
    // deleteLater acts only back in the event loop; until then the notifier must not fire for a
    // socket that may be closed.
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
}

}  // namespace

BrokerClient::BrokerClient(BrokerSettings settings, const std::string& clientId, const Retained& will,
                           std::ostream& err)
    : settings_(std::move(settings)), err_(err), delay_(kFirstRetry) {
    std::string why;
    mosq_ = MakeClient(settings_, clientId, &will, this, why);
    if (mosq_ == nullptr) {
        Say(err_, why);
        return;
    }
    mosquitto_connect_callback_set(mosq_, &BrokerClient::ConnectDone);
    mosquitto_disconnect_callback_set(mosq_, &BrokerClient::DisconnectDone);
    mosquitto_message_callback_set(mosq_, &BrokerClient::MessageIn);
    quiet_.setInterval(kQuietCheck);
    QObject::connect(&quiet_, &QTimer::timeout, &context_, [this] { Quiet(); });
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, &context_, [this] { Connect(); });
}

BrokerClient::~BrokerClient() {
    // The thread uses mosq_ and settings_, so it has to end before either goes. The notifiers go
    // before mosquitto_destroy closes the socket they watch.
    if (connector_.joinable()) connector_.join();
    read_.reset();
    write_.reset();
    // No DISCONNECT: the broker publishes the will as for a panel that died.
    if (mosq_ != nullptr) mosquitto_destroy(mosq_);
}

void BrokerClient::Start() {
    if (mosq_ == nullptr) return;
    quiet_.start();
    Connect();
}

void BrokerClient::Connect() {
    connecting_ = true;
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (connector_.joinable()) connector_.join();
    connector_ = std::thread([this] {
        const int rc =
            mosquitto_connect_async(mosq_, settings_.url.host.c_str(), settings_.url.port, kKeepaliveSeconds);
        // errno belongs to the thread that made the call, so it is read here and carried over with
        // rc.
        const int error = errno;
        QMetaObject::invokeMethod(
            &context_, [this, rc, error] { AfterConnectCall(rc, error); }, Qt::QueuedConnection);
    });
}

void BrokerClient::AfterConnectCall(int rc, int error) {
    connector_.join();
    connecting_ = false;
    if (rc != MOSQ_ERR_SUCCESS) return Retry(rc == MOSQ_ERR_ERRNO ? std::strerror(error) : mosquitto_strerror(rc));
    // Success here means only that the connection is under way. connected_ stays false until
    // ConnectDone sees the broker accept the login.
    Watch();
}

void BrokerClient::Publish(const std::string& topic, const std::string& payload, bool retain, Qos qos) {
    // A message published without a connection is dropped, not queued; onConnected_ is the place
    // to send current values again.
    if (!connected_ || connecting_) return;
    mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(),
                      static_cast<int>(qos), retain);
    KeepAlive();
}

void BrokerClient::Subscribe(const std::string& filter) {
    if (!connected_ || connecting_) return;
    mosquitto_subscribe(mosq_, nullptr, filter.c_str(), kSubscribeQos);
    Watch();
}

// Reads a packet, then goes on while TLS still holds bytes. With 300 held, then 180, then 180
// again, two further reads run and the loop stops, as the last took nothing. INT_MAX lets the
// first pass in.
void BrokerClient::Read() {
    if (connecting_) return;
    mosquitto_loop_read(mosq_, 1);
    // Each read takes from what TLS holds: one that takes nothing ends the loop.
    for (int held = TlsHeld(mosq_), was = INT_MAX; held > 0 && held < was; was = held, held = TlsHeld(mosq_))
        mosquitto_loop_read(mosq_, 1);
    KeepAlive();
}

void BrokerClient::Write() {
    if (connecting_) return;
    mosquitto_loop_write(mosq_, 1);
    Watch();
}

void BrokerClient::Quiet() {
    // This timer keeps running through an outage, when there is no connection to keep alive and
    // the next attempt is already arranged.
    if (connecting_ || retry_.isActive() || mosquitto_socket(mosq_) < 0) return;
    KeepAlive();
}

void BrokerClient::KeepAlive() {
    mosquitto_loop_misc(mosq_);
    Watch();
}

void BrokerClient::Watch() {
    if (connecting_) return;
    const int fd = mosquitto_socket(mosq_);
    if (fd < 0) {
        Drop(read_);
        Drop(write_);
        // Watch can run several times for one loss. The check keeps a later run from restarting
        // the timer and doubling the delay again.
        if (!retry_.isActive()) Retry(lost_.empty() ? "the connection closed" : lost_);
        return;
    }
    if (!read_ || read_->socket() != fd) {
        Drop(read_);
        Drop(write_);
        read_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        write_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        QObject::connect(read_.get(), &QSocketNotifier::activated, &context_, [this] { Read(); });
        QObject::connect(write_.get(), &QSocketNotifier::activated, &context_, [this] { Write(); });
    }
    // A socket is writable nearly all the time, so the notifier is on only while libmosquitto has
    // bytes waiting; otherwise the event loop would spin.
    write_->setEnabled(mosquitto_want_write(mosq_));
}

// Waits delay_ and doubles it for the next time: 1, 2, 4, 8, 16, 32, then 60 seconds. toldLost_
// keeps an outage to one line in the log, however many attempts fail.
void BrokerClient::Retry(const std::string& why) {
    connected_ = false;
    if (!toldLost_)
        Say(err_, "no connection to " + HostPort(settings_.url) + " (" + why + "); trying again, at most every " +
                      std::to_string(kLastRetry.count()) + " s");
    toldLost_ = true;
    lost_.clear();
    retry_.start(delay_);
    delay_ = NextRetry(delay_);
}

void BrokerClient::ConnectDone(mosquitto*, void* self, int rc) {
    auto& client = *static_cast<BrokerClient*>(self);
    if (rc != 0) {
        if (LoginRefused(rc) && !client.toldLost_) {
            Say(client.err_, HostPort(client.settings_.url) + " refused the login" +
                                 (client.settings_.url.user.empty() ? "" : " as " + client.settings_.url.user) + ": " +
                                 mosquitto_connack_string(rc));
            client.toldLost_ = true;
        }
        // No retry starts here: the reason is kept for Watch, which passes it on once the socket
        // is gone.
        client.lost_ = mosquitto_connack_string(rc);
        return;
    }
    client.connected_ = true;
    client.toldLost_ = false;
    // Reset only when the broker accepts, so one that takes the connection but refuses the login
    // is still asked less and less often.
    client.delay_ = kFirstRetry;
    Say(client.err_, "connected to " + HostPort(client.settings_.url));
    // connected_ is already set, so the handler can call Subscribe and Publish.
    if (client.onConnected_) client.onConnected_();
}

void BrokerClient::DisconnectDone(mosquitto*, void* self, int rc) {
    auto& client = *static_cast<BrokerClient*>(self);
    client.connected_ = false;
    // A refusal noted by ConnectDone says more than the disconnect that follows it, so it is kept.
    if (client.lost_.empty()) client.lost_ = mosquitto_strerror(rc);
}

void BrokerClient::MessageIn(mosquitto*, void* self, const mosquitto_message* message) {
    auto& client = *static_cast<BrokerClient*>(self);
    if (!client.onMessage_ || message->topic == nullptr) return;
    // The payload is bytes with a length and may hold zeros, so it is copied by length.
    // libmosquitto frees the message after the callback.
    client.onMessage_(message->topic, std::string(static_cast<const char*>(message->payload),
                                                  static_cast<std::size_t>(message->payloadlen)));
}

}  // namespace mqtt
