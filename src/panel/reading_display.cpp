// What the panel shows of the supply's answers: fields drawn on the displays and
// readouts, unit and status lamps, and the keys that work only under remote.
#include <array>
#include <span>

#include "panel/zeltrik.h"

namespace {

// Where a reply field is drawn, and the unit lamp that goes with it.
struct FieldView {
    int control;
    TFont* const* font;
    int unitLamp;                         // 0: none
    std::int16_t CalcDialog::*selection;  // the lamp follows it; nullptr: the lamp is lit
};

constexpr auto kFieldViews = [] {
    using namespace protocol;
    std::array<FieldView, kFieldCount> views{};
    views[kV] = {2015, &fontAD, 0, nullptr};
    views[kA] = {2013, &fontAD, 0, nullptr};
    views[kW] = {2014, &fontAD, 0, nullptr};
    views[kU] = {2001, &fontMAX, 2011, &CalcDialog::SelU};
    views[kI] = {2002, &fontMAX, 2012, &CalcDialog::SelI};
    views[kP] = {2003, &fontMAX, 2004, &CalcDialog::SelP};
    views[kLowerU] = {2001, &fontMAX, 2011, nullptr};
    views[kLowerI] = {2002, &fontMAX, 2012, nullptr};
    views[kLowerP] = {2003, &fontMAX, 2004, nullptr};
    views[kB] = {117, &fontMAX, 0, nullptr};
    views[kD] = {118, &fontMAX, 0, nullptr};
    return views;
}();

// What a silent supply's displays show.
struct OfflineText {
    protocol::FieldIndex field;
    const char* text;
};
constexpr OfflineText kOfflineTexts[] = {
    {protocol::kV, "00.00"}, {protocol::kA, "0.000"}, {protocol::kW, "000.0"},
    {protocol::kU, "00"},    {protocol::kI, "0.00"},  {protocol::kP, "000"},
};

struct StatusLamp {
    bool decode::Status::*flag;
    int lamp;
    bool litWhenSet;
};
// clang-format off
constexpr StatusLamp kStatusLamps[] = {
    {&decode::Status::output, 2009, false},  // "off"
    {&decode::Status::output, 2010, true},   // "on"
    {&decode::Status::overtemp, 2008, true},
    {&decode::Status::fine, 105, true},
    {&decode::Status::remote, 2006, true},
    {&decode::Status::locked, 2007, true},
};
// clang-format on

// Keys that work only while the supply is under remote control, in switching order.
constexpr int kRemoteKeys[] = {115, 110, 109, 106, 103, 102, 101, 121, 104, 114, 108, 116, 122, 119, 120};
// The offline display darkens the keypad and the encoder, not the margin keys or "Save".
constexpr std::span<const int> kKeypadKeys = std::span(kRemoteKeys).first<9>();

constexpr int kOnlineLamp = 2005;

void Switch(HWND dialog, int id, bool on) {
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on);
}

// Nothing is drawn once "Exit" has released the fonts or the window is gone.
void Draw(HWND dialog, const FieldView& view, const char* text) {
    const TFont* font = *view.font;
    HWND control = GetDlgItem(dialog, view.control);
    if (!font || !control) return;
    TWindowDC dc(control);
    dc.SelectObject(*font);
    dc.TextOut(2, 2, text, -1);
}

// Which display each reading of a snapshot is read from.
constexpr protocol::FieldIndex kSnapshotFields[PanelSnapshot::kReadingCount] = {
    protocol::kV, protocol::kA, protocol::kW, protocol::kU, protocol::kI, protocol::kP, protocol::kB, protocol::kD,
};

void ShowStatus(CalcDialog& panel, const decode::Status& status) {
    HWND dialog = panel.GetHandle();
    for (const StatusLamp& lamp : kStatusLamps) Switch(dialog, lamp.lamp, status.*lamp.flag == lamp.litWhenSet);
    for (int key : kRemoteKeys) Switch(dialog, key, status.remote);
    if (!status.remote) panel.SelU = panel.SelI = panel.SelP = 0;
    InRemote = status.remote ? 1 : 0;
}

}  // namespace

void CalcDialog::ShowReply(const decode::CycleReply& reply, bool received) {
    HWND dialog = GetHandle();
    for (std::size_t i = 0; i < reply.fields.size(); ++i) {
        if (!reply.fields[i]) continue;
        const FieldView& view = kFieldViews[i];
        if (view.unitLamp) Switch(dialog, view.unitLamp, !view.selection || this->*view.selection);
        Draw(dialog, view, reply.fields[i]->c_str());
    }
    if (reply.status) {
        ShowStatus(*this, *reply.status);
        shownStatus_ = *reply.status;
    }
    if (received) {
        Switch(dialog, kOnlineLamp, true);
        online_ = true;
    }
}

void CalcDialog::ShowOffline() {
    HWND dialog = GetHandle();
    for (const OfflineText& offline : kOfflineTexts) Draw(dialog, kFieldViews[offline.field], offline.text);
    Switch(dialog, kOnlineLamp, false);
    for (int key : kKeypadKeys) Switch(dialog, key, false);
    for (const StatusLamp& lamp : kStatusLamps) Switch(dialog, lamp.lamp, false);
    shownStatus_.reset();
    online_ = false;
}

PanelSnapshot CalcDialog::Snapshot() const {
    PanelSnapshot snapshot;
    snapshot.time = std::chrono::system_clock::now();
    HWND dialog = GetHandle();
    for (std::size_t i = 0; i < snapshot.readings.size(); ++i)
        snapshot.readings[i] = GetDrawnText(GetDlgItem(dialog, kFieldViews[kSnapshotFields[i]].control)).text;
    if (shownStatus_) {
        snapshot.outputOn = shownStatus_->output;
        snapshot.overtemp = shownStatus_->overtemp;
        snapshot.fine = shownStatus_->fine;
        snapshot.remote = shownStatus_->remote;
        snapshot.locked = shownStatus_->locked;
    }
    snapshot.online = online_;
    return snapshot;
}
