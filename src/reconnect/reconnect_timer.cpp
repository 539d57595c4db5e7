#include "reconnect/reconnect_timer.h"

namespace {

// Often enough that a try comes close to its 2 s; a check costs no system call.
constexpr int kCheckEveryMs = 100;

}  // namespace

ReconnectTimer::ReconnectTimer(supply::SupplySession& session, const ConfigRecord& config,
                               owl::ToolkitServices& toolkit, std::ostream& log)
    : reconnect_(session, config, toolkit, log) {
    timer_.setInterval(kCheckEveryMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Check(); });
    // The first check comes once the start-up open has been made: a port that
    // failed is tried from then on, one that opened stops the timer.
    timer_.start();
}

void ReconnectTimer::Check() {
    reconnect_.Check();
    if (!reconnect_.Retrying())
        timer_.stop();
    else if (!timer_.isActive())
        timer_.start();
}
