// The panel as built from template 1001.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "panel_fixture.h"

using namespace owl;

namespace {

using Layout = PanelTest;

// The caller must pass a non-null widget. A failed ASSERT returns from this helper only, so the
// loop over the template goes on to the geometry and enabled checks and to the next control.
void ExpectKindAndText(QWidget* w, const ControlTemplate& c) {
    const QString text = QString::fromLatin1(c.text);
    switch (c.kind) {
        case ControlKind::Key:
        case ControlKind::DefaultKey: {
            auto* key = qobject_cast<QPushButton*>(w);
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->text(), text);
            break;
        }
        case ControlKind::Label: {
            auto* label = qobject_cast<QLabel*>(w);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), text);
            break;
        }
        case ControlKind::GroupBox: {
            auto* group = qobject_cast<QGroupBox*>(w);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->title(), text);
            break;
        }
        case ControlKind::Entry: {
            auto* entry = qobject_cast<QLineEdit*>(w);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->text(), text);
            break;
        }
        // These two object names are the ones ClickArrow looks up, so renaming a button breaks the
        // stepping tests as well.
        case ControlKind::Stepper:
            EXPECT_NE(w->findChild<QToolButton*>("lineUp"), nullptr);
            EXPECT_NE(w->findChild<QToolButton*>("lineDown"), nullptr);
            break;
        case ControlKind::Display:
        case ControlKind::Frame:
            // Bordered, and nothing drawn before the first decode.
            EXPECT_NE(qobject_cast<QFrame*>(w), nullptr);
            // QLabel derives from QFrame, so the cast above would accept a label too; this line
            // rules that out.
            EXPECT_EQ(qobject_cast<QLabel*>(w), nullptr);
            EXPECT_EQ(GetDrawnText(w).text, "");
            break;
        case ControlKind::ComboBox: ADD_FAILURE() << "the panel has no drop-down list"; break;
    }
}

TEST_F(Layout, EveryControlOfTheTemplateIsBuilt) {
    // The loop below checks only what the table holds, so the size is pinned first. An entry lost
    // from the table would otherwise go unnoticed.
    ASSERT_EQ(kPanelTemplate.controls.size(), 67u);
    // Only direct children count, since each stepper has arrow buttons of its own inside it.
    EXPECT_EQ(panel.GetHandle()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 67);

    for (const ControlTemplate& c : kPanelTemplate.controls) {
        // Controls without an id cannot be looked up, so only the child count above covers them.
        if (c.id == kNoId) continue;
        SCOPED_TRACE(testing::Message() << "control " << c.id);
        QWidget* w = Item(c.id);
        ASSERT_NE(w, nullptr);
        ExpectKindAndText(w, c);
        // Template units are doubled to pixels in both directions: a control at x 10 with width 30
        // is placed at 20 and is 60 wide.
        EXPECT_EQ(w->geometry(), QRect(c.x * 2, c.y * 2, c.w * 2, c.h * 2));
        EXPECT_EQ(IsWindowEnabled(w), c.enabled);
    }
}

// There is no GoRemote here, so the controls are still in the state the template gave them.
TEST_F(Layout, DisabledKeysAndSteppersSendNothing) {
    int disabled = 0;
    for (const ControlTemplate& c : kPanelTemplate.controls) {
        if (c.enabled) continue;
        SCOPED_TRACE(testing::Message() << "control " << c.id);
        if (c.kind == ControlKind::Key) {
            Click(c.id);
            ++disabled;
        } else if (c.kind == ControlKind::Stepper) {
            ClickArrow(c.id, "lineUp");
            ClickArrow(c.id, "lineDown");
            ++disabled;
        }
    }
    // The count keeps the test from passing emptily should the template enable these controls or
    // the loop skip them.
    EXPECT_EQ(disabled, 17);  // 14 keys, the encoder and two adjusters
    EXPECT_EQ(port.TakeSent(), "");
    EXPECT_TRUE(tk.boxes.empty());
    EXPECT_EQ(panel.SelU + panel.SelI + panel.SelP, 0);
}

// The fixture's constructor has already called Create, so this test builds its own panel to set
// the flags beforehand. The panel is declared last because it refers to the objects above it and
// must be destroyed before them.
TEST(PanelSetup, ClearsTheSelection) {
    FakeToolkit tk;
    FakePort port;
    COMMIO Com2{port, tk};
    ConfigRecord ConfigData;
    CfgDialogData ConfigDlgData;
    supply::SupplySession session(Com2);
    CalcDialog panel(nullptr, kPanelResourceId, session, ConfigData, ConfigDlgData);
    panel.SelU = panel.SelI = panel.SelP = 1;
    panel.Create();
    EXPECT_EQ(panel.SelU, 0);
    EXPECT_EQ(panel.SelI, 0);
    EXPECT_EQ(panel.SelP, 0);
}

}  // namespace
