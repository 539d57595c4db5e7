#include "reconnect/reconnect.h"

#include <string>

#include "diagnostics/diagnose.h"
#include "link/commio.h"
#include "link/port_table.h"
#include "protocol/config.h"
#include "toolkit/toolkit_services.h"

void Reconnect::Check() {
    // A send in progress keeps its identifier until it is over, and an
    // ending program opens nothing more.
    COMMIO& channel = session_.Channel();
    const auto portWorks = [&channel] { return channel.CommId >= 0 && !channel.PortTable().IsGone(channel.CommId); };
    if (channel.InTXString == 1 || toolkit_.QuitPosted()) return;
    const std::int16_t index = config_[0];
    const std::uint32_t now = channel.PortTable().GetCurrentTime();
    if (!retrying_) {
        if (portWorks() || !NamesPort(index)) return;
        retrying_ = true;
        lastTry_ = now;
        Diagnose(PortName(index).toStdString() + " is not open; trying it every " +
                     std::to_string(kReconnectEveryMs / 1000) + " s",
                 log_);
        return;
    }
    // Setup's OK may have opened a port meanwhile, or chosen none.
    if (!portWorks() && NamesPort(index)) {
        if (static_cast<std::uint32_t>(now - lastTry_) < kReconnectEveryMs) return;
        lastTry_ = now;
        ClosePort(channel);
        // A try shows no box and writes no note.
        OpenPortByIndex(channel, index);
        if (!portWorks()) return;
    }
    retrying_ = false;
    if (!portWorks()) return;
    Diagnose(PortName(index).toStdString() + " is open again", log_);
    // The failed-send box of the lost port says what is no longer so; the
    // send that showed it goes on as after OK.
    toolkit_.CloseMessageBoxes(kTxErrorText, kTxErrorCaption);
    session_.Reopened();
    if (reopened_) reopened_();
}
