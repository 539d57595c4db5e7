// The progress bar that keeps its drawn bar: the same pixels as the style's
// own bar, and the bar drawn again only when more than its text changed.
#include "sequence/cached_progress_bar.h"

#include <QImage>
#include <QPaintEngine>
#include <QStyleFactory>

#include <memory>

#include <gtest/gtest.h>

#include "counting_style.h"

namespace sequence_test {
namespace {

using sequence::CachedProgressBar;

// A state to put both bars in. The value is out of 1000, the range the test sets, and the format
// is the text itself, with no placeholder for the value.
struct Look {
    const char* name;
    int value;
    const char* format;
    bool enabled;
};

class CachedProgressBarLooks : public testing::TestWithParam<Look> {};

// Both bars sit in one window and are grabbed in one picture, so they are drawn under the same
// conditions. Each is then cut out of the picture and the two cuttings are compared pixel by
// pixel.
TEST_P(CachedProgressBarLooks, DrawTheSamePixelsAsTheStylesBar) {
    QWidget window;
    QProgressBar plain(&window);
    CachedProgressBar cached(&window);
    window.resize(420, 60);
    plain.setGeometry(10, 5, 400, 22);
    // Same x and size as the plain bar, 28 pixels lower: the plain one takes rows 5 to 26, this
    // one rows 33 to 54, so neither cutting holds any of the other bar.
    cached.setGeometry(10, 33, 400, 22);
    for (QProgressBar* bar : {&plain, static_cast<QProgressBar*>(&cached)}) {
        bar->setRange(0, 1000);
        // A first look, so that the kept bar must follow the change.
        bar->setValue(700);
        bar->setFormat(QStringLiteral("0:09:59 left"));
    }
    // This grab makes the cached bar draw and keep its look at 700. Without it the next grab would
    // be the first draw, and a kept bar that failed to follow a change would go unnoticed.
    ASSERT_FALSE(window.grab().isNull());
    for (QProgressBar* bar : {&plain, static_cast<QProgressBar*>(&cached)}) {
        bar->setValue(GetParam().value);
        bar->setFormat(QString::fromLatin1(GetParam().format));
        bar->setEnabled(GetParam().enabled);
    }
    const QImage shown = window.grab().toImage();
    const QImage expected = shown.copy(plain.geometry());
    const QImage drawn = shown.copy(cached.geometry());
    // The loop below reads both images at the same coordinates, so their sizes must agree first.
    ASSERT_EQ(drawn.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) differing += drawn.pixel(x, y) != expected.pixel(x, y);
    }
    EXPECT_EQ(differing, 0) << "of " << drawn.width() * drawn.height() << " pixels";
}

INSTANTIATE_TEST_SUITE_P(Bars, CachedProgressBarLooks,
                         testing::Values(Look{"Empty", 0, "0:01:40 left", true},
                                         Look{"ShortOfTheText", 100, "0:00:05 left", true},
                                         Look{"ShortOfTheTextDisabled", 100, "0:00:05 left", false},
                                         Look{"Partial", 333, "0:00:02 left", true},
                                         Look{"OverTheText", 480, "0:00:04 left", true},
                                         Look{"Full", 1000, "0:00:00 left", true}, Look{"NoText", 500, "", true},
                                         Look{"Disabled", 500, "stopped", false}),
                         [](const testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

TEST(CachedProgressBar, DrawsTheBarAgainOnlyWhenMoreThanItsTextChanges) {
    // Declared before the bar and so destroyed after it, since the bar uses the style through a
    // pointer.
    CountingStyle style;
    CachedProgressBar bar;
    bar.setStyle(&style);
    bar.resize(400, 22);
    bar.setRange(0, 1000);
    bar.setValue(250);
    // Only the text changes between these grabs. The first draws the bar and keeps it, the other
    // two must reuse it; the label count of 3 proves that each grab did paint.
    for (const char* text : {"0:00:03 left", "0:00:02 left", "0:00:01 left"}) {
        bar.setFormat(QString::fromLatin1(text));
        bar.grab();
    }
    EXPECT_EQ(style.drawn[QStyle::CE_ProgressBarLabel], 3) << "the text each time";
    EXPECT_EQ(style.drawn[QStyle::CE_ProgressBarContents], 1) << "the bar once";
    // The counts add up over the whole test, so from here each change must raise the count of
    // drawn bars by exactly one, from 1 to 4.
    bar.setValue(500);
    bar.grab();
    EXPECT_EQ(style.drawn[QStyle::CE_ProgressBarContents], 2) << "a new value is a new bar";
    bar.resize(300, 22);
    bar.grab();
    EXPECT_EQ(style.drawn[QStyle::CE_ProgressBarContents], 3) << "and so is a new size";
    bar.setEnabled(false);
    bar.grab();
    EXPECT_EQ(style.drawn[QStyle::CE_ProgressBarContents], 4) << "and a new state";
}

// A page that keeps nothing and counts the runs of text drawn on it.
class TextCounter : public QPaintDevice {
public:
    int texts() const { return engine_.texts; }
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // The page is larger than the 400 by 22 bar rendered on it, at 96 dpi and one device pixel to
    // each logical one.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
            case PdmHeight: return 1000;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            // Qt asks for the ratio as an integer in fixed point; a ratio of 1 is the scale
            // itself.
            case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
            default: return QPaintDevice::metric(metric);
        }
    }

private:
    // Discards pixmaps and polygons and counts text items. Text painted into a pixmap beforehand
    // would arrive through drawPixmap and not be counted. begin must return true, or the painter
    // would not become active.
    struct Engine : QPaintEngine {
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem&) override { ++texts; }
        Type type() const override { return User; }
        int texts = 0;
    };
    // Mutable because paintEngine is const in Qt's interface yet must hand out an engine that can
    // be changed.
    mutable Engine engine_;
};

// Fusion draws the text twice, beside the fill and over it.
TEST(CachedProgressBar, DrawsItsTextOnceWhileTheFillIsClearOfIt) {
    // A widget does not own the style it is given.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    CachedProgressBar bar;
    bar.setStyle(fusion.get());
    bar.resize(400, 22);
    bar.setRange(0, 1000);
    bar.setFormat(QStringLiteral("0:00:05 left"));
    struct Case {
        int value;
        int texts;
    };
    // Fusion centres the text, here around pixel 200. A value of 100 fills about 40 of the 400
    // pixels and stays clear of it; 480 fills about 192 and reaches into it, so the text is drawn
    // both beside and over the fill.
    for (const Case& c : {Case{0, 1}, Case{100, 1}, Case{480, 2}, Case{1000, 2}}) {
        bar.setValue(c.value);
        // A new page for each value, so that its count starts from zero.
        TextCounter page;
        bar.render(&page);
        EXPECT_EQ(page.texts(), c.texts) << "at " << c.value;
    }
}

}  // namespace
}  // namespace sequence_test
