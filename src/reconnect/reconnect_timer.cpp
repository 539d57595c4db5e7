#include "reconnect/reconnect_timer.h"

namespace {

// Often enough that a try comes close to its 2 s; a check costs no system call.
constexpr int kCheckEveryMs = 100;

}  // namespace

ReconnectTimer::ReconnectTimer(std::ostream& log) : reconnect_(log) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { reconnect_.Check(); });
    timer_.start(kCheckEveryMs);
}
