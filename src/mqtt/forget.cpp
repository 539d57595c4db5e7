/*
 * Clears retained topics in one blocking run: connect, wait for the login answer, publish an empty
 * message to each topic, wait for the confirmations. The callbacks run inside mosquitto_loop on
 * this same thread, so Progress needs no lock. The first failure goes into why, and each later
 * step runs only while why is empty.
 */
#include "mqtt/forget.h"

#include <chrono>
#include <cstring>

#include <mosquitto.h>

#include "mosquitto_setup.h"

namespace mqtt {
namespace {

struct Progress {
    // -1 stands for no answer yet, since 0 is an accepted login.
    int connack = -1;
    std::size_t confirmed = 0;
};

}  // namespace

bool ForgetRetained(const BrokerSettings& settings, const std::string& clientId, const std::vector<std::string>& topics,
                    std::ostream& err) {
    const auto fail = [&](const std::string& why) {
        err << "zeltrik: MQTT: cannot forget on " << HostPort(settings.url) << ": " << why << std::endl;
        return false;
    };
    Progress progress;
    std::string why;
    mosquitto* mosq = MakeClient(settings, clientId, nullptr, &progress, why);
    if (mosq == nullptr) return fail(why);
    mosquitto_connect_callback_set(mosq, [](mosquitto*, void* p, int rc) { static_cast<Progress*>(p)->connack = rc; });
    mosquitto_publish_callback_set(mosq, [](mosquitto*, void* p, int) { ++static_cast<Progress*>(p)->confirmed; });
    // Login and confirmations share this one deadline: a slow login leaves less time for the
    // topics.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kForgetSeconds);
    // Nothing else runs: the forget may wait for the broker, up to its deadline.
    const auto loopUntil = [&](auto done) {
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return std::string("no answer within ") + std::to_string(kForgetSeconds) + " s";
            // Waits at most 100 ms at a time, so that the deadline is looked at even when the
            // broker is silent.
            const int rc = mosquitto_loop(mosq, 100, 1);
            if (rc != MOSQ_ERR_SUCCESS) return std::string(mosquitto_strerror(rc));
        }
        return std::string();
    };
    int rc = mosquitto_connect_async(mosq, settings.url.host.c_str(), settings.url.port, 30);
    if (rc != MOSQ_ERR_SUCCESS) why = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
    if (why.empty()) why = loopUntil([&] { return progress.connack >= 0; });
    if (why.empty() && progress.connack != 0) why = mosquitto_connack_string(progress.connack);
    if (why.empty()) {
        // A retained message without payload makes the broker drop the one it holds; QoS 1 brings
        // the confirmation that is counted.
        for (const std::string& topic : topics) mosquitto_publish(mosq, nullptr, topic.c_str(), 0, nullptr, 1, true);
        why = loopUntil([&] { return progress.confirmed >= topics.size(); });
    }
    if (why.empty()) {
        mosquitto_disconnect(mosq);
        mosquitto_loop(mosq, 100, 1);
    }
    mosquitto_destroy(mosq);
    if (!why.empty()) return fail(why);
    return true;
}

}  // namespace mqtt
