/*
 * Prepares a libmosquitto client without connecting it: login, then TLS, then the will, each step
 * only if the ones before it succeeded. On a refusal the half-made client is destroyed here; on
 * success it belongs to the caller, who must destroy it.
 */
#include "mosquitto_setup.h"

namespace mqtt {

mosquitto* MakeClient(const BrokerSettings& settings, const std::string& clientId, const Retained* will, void* self,
                      std::string& why) {
    // A static, so that the library is set up once, on the first call, however many clients
    // follow.
    static const int initialised = mosquitto_lib_init();
    (void)initialised;
    mosquitto* mosq = mosquitto_new(clientId.c_str(), true, self);
    if (mosq == nullptr) {
        why = "libmosquitto made no client";
        return nullptr;
    }
    int rc = MOSQ_ERR_SUCCESS;
    const BrokerUrl& url = settings.url;
    if (!url.user.empty() || settings.password)
        rc = mosquitto_username_pw_set(mosq, url.user.empty() ? nullptr : url.user.c_str(),
                                       settings.password ? settings.password->c_str() : nullptr);
    if (rc == MOSQ_ERR_SUCCESS && url.tls) {
        rc = settings.caFile.empty()
                 ? mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                 : mosquitto_tls_set(mosq, settings.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
    // The forget passes no will. The payload goes with its size, so it need not end in a null.
    if (rc == MOSQ_ERR_SUCCESS && will)
        rc = mosquitto_will_set(mosq, will->topic.c_str(), static_cast<int>(will->payload.size()), will->payload.data(),
                                1, true);
    if (rc != MOSQ_ERR_SUCCESS) {
        why = mosquitto_strerror(rc);
        mosquitto_destroy(mosq);
        return nullptr;
    }
    return mosq;
}

}  // namespace mqtt
