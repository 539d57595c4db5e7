// A created panel over the fake toolkit and an open fake port, with a fresh
// channel, configuration record and Setup data.
#pragma once

#include <string>

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "fakes/fake_port.h"
#include "fakes/fake_toolkit.h"
#include "link/commio.h"
#include "panel/zeltrik.h"
#include "protocol/config.h"
#include "resources/panel_1001.h"
#include "setup/config_dlg_data.h"
#include "toolkit/toolkit.h"

inline constexpr int kTicksPerCycle = 10;

class PanelFixture {
public:
    PanelFixture() {
        panel.Create();
        panel.Show(true);
        panel.MakeFonts();
        OpenPortByIndex(Com2, 1);
    }
    ~PanelFixture() {
        ClosePort(Com2);
        Com2.CommId = -1;
    }

    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) panel.EvTimer(kPollTimerId);
    }
    // The supply answers: a whole cycle that collects text and ends in its decode.
    void Answer(const std::string& text) {
        port.Receive(text);
        Tick(kTicksPerCycle);
    }
    // Remote keys enabled, the line cleared of the cycle's queries.
    void GoRemote() {
        Answer("F000010");
        port.TakeSent();
    }

    owl::HWND Item(int id) const { return owl::GetDlgItem(panel.GetHandle(), id); }
    bool Enabled(int id) const { return owl::IsWindowEnabled(Item(id)); }
    std::string Drawn(int id) const { return owl::GetDrawnText(Item(id)).text; }

    void Click(int id) {
        auto* key = qobject_cast<QPushButton*>(Item(id));
        ASSERT_NE(key, nullptr) << "no key " << id;
        QTest::mouseClick(key, Qt::LeftButton);
    }
    // arrow: "lineUp" or "lineDown"
    void ClickArrow(int id, const char* arrow) {
        QWidget* stepper = Item(id);
        ASSERT_NE(stepper, nullptr) << "no stepper " << id;
        auto* button = stepper->findChild<QToolButton*>(arrow);
        ASSERT_NE(button, nullptr) << id << " has no " << arrow;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    FakeToolkit tk;
    FakePort port;
    COMMIO Com2{port, tk};
    ConfigRecord ConfigData;
    CfgDialogData ConfigDlgData;
    supply::SupplySession session{Com2};
    CalcDialog panel{nullptr, kPanelResourceId, session, ConfigData, ConfigDlgData};
};

class PanelTest : public ::testing::Test, public PanelFixture {};

template <class Param>
class PanelTestWithParam : public ::testing::TestWithParam<Param>, public PanelFixture {};

// The fonts' heights tell which one drew.
inline constexpr int kFontAD = 32;
inline constexpr int kFontMAX = 24;
