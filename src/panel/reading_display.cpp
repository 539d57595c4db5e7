// What the panel shows of the supply's answers: the readings drawn on the
// displays and readouts, unit and status lamps, and the keys that work only
// under remote.
#include <array>
#include <span>

#include "panel/zeltrik.h"
#include "readings/reading_table.h"
#include "readings/readings_from_cycle.h"
#include "readings/status_lamps.h"
#include "resources/panel_1001.h"

using namespace owl;

namespace {

// The font each reading is drawn with: large for the three outputs.
using PanelFont = std::unique_ptr<TFont> CalcDialog::*;
constexpr std::array<PanelFont, kReadingCount> kFonts = {
    &CalcDialog::fontAD,  &CalcDialog::fontAD,  &CalcDialog::fontAD,  &CalcDialog::fontMAX,
    &CalcDialog::fontMAX, &CalcDialog::fontMAX, &CalcDialog::fontMAX, &CalcDialog::fontMAX,
};

// The unit lamp a limit field switches: it follows the encoder's selection,
// or is lit (nullptr) for the tag of the limit that the encoder points at.
struct UnitLamp {
    protocol::FieldIndex field;
    int lamp;
    std::int16_t CalcDialog::*selection;
};
// clang-format off
constexpr UnitLamp kUnitLamps[] = {
    {protocol::kU, kIdLampV, &CalcDialog::SelU},
    {protocol::kI, kIdLampA, &CalcDialog::SelI},
    {protocol::kP, kIdLampW, &CalcDialog::SelP},
    {protocol::kLowerU, kIdLampV, nullptr},
    {protocol::kLowerI, kIdLampA, nullptr},
    {protocol::kLowerP, kIdLampW, nullptr},
};
// clang-format on

// Keys that work only while the supply is under remote control, in switching order.
constexpr int kRemoteKeys[] = {
    kIdKeyOutput,     kIdKeyFine,        kIdKeyNorm, kIdKeyEnt,           kIdKeyP,
    kIdKeyI,          kIdKeyU,           kIdKeyUV,   kIdEncoder,          kIdKeyMarginNorm,
    kIdKeyMarginPlus, kIdKeyMarginMinus, kIdKeySave, kIdAdjustMarginPlus, kIdAdjustMarginMinus,
};
// The offline display darkens the keypad and the encoder, not the margin keys or "Save".
constexpr std::span<const int> kKeypadKeys = std::span(kRemoteKeys).first<9>();

void Switch(HWND dialog, int id, bool on) {
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on);
}

// Nothing is drawn once "Exit" has released the fonts or the window is gone.
void Draw(const CalcDialog& panel, ReadingId id, const Reading& reading) {
    const TFont* font = (panel.*kFonts[id]).get();
    HWND control = GetDlgItem(panel.GetHandle(), kReadings[id].display);
    if (!font || !control) return;
    TWindowDC dc(control);
    dc.SelectObject(*font);
    dc.TextOut(2, 2, reading.text.c_str(), -1);
}

void ShowStatus(CalcDialog& panel, const decode::Status& status) {
    HWND dialog = panel.GetHandle();
    for (const StatusLamp& lamp : kStatusLamps) Switch(dialog, lamp.lamp, status.*lamp.flag == lamp.litWhenSet);
    for (int key : kRemoteKeys) Switch(dialog, key, status.remote);
    if (!status.remote) panel.SelU = panel.SelI = panel.SelP = 0;
    panel.InRemote = status.remote ? 1 : 0;
}

}  // namespace

void CalcDialog::ShowReply(const decode::CycleReply& reply, bool received) {
    HWND dialog = GetHandle();
    for (const UnitLamp& unit : kUnitLamps)
        if (reply.fields[unit.field]) Switch(dialog, unit.lamp, !unit.selection || this->*unit.selection);
    for (std::size_t f = 0; f < reply.fields.size(); ++f) {
        if (!reply.fields[f]) continue;
        const ReadingId id = ReadingOfField(static_cast<protocol::FieldIndex>(f));
        Draw(*this, id, Current()[id]);
    }
    if (reply.status) ShowStatus(*this, *reply.status);
    if (received) Switch(dialog, kIdLampOnline, true);
}

void CalcDialog::ShowOffline() {
    HWND dialog = GetHandle();
    for (std::size_t r = 0; r < kReadingCount; ++r)
        if (kReadings[r].offlineText) Draw(*this, static_cast<ReadingId>(r), Current().values[r]);
    Switch(dialog, kIdLampOnline, false);
    for (int key : kKeypadKeys) Switch(dialog, key, false);
    for (const StatusLamp& lamp : kStatusLamps) Switch(dialog, lamp.lamp, false);
}
