// Runs the reconnect's checks from the event loop, nested loops included.
#pragma once

#include <ostream>

#include <QTimer>

#include "reconnect/reconnect.h"

class ReconnectTimer {
public:
    explicit ReconnectTimer(std::ostream& log);

private:
    Reconnect reconnect_;
    QTimer timer_;
};
