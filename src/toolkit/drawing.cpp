// Fonts and text drawn on display controls.
#include <algorithm>
#include <cstring>

#include <QFont>
#include <QFontMetrics>

#include "control_widgets.h"
#include "toolkit/toolkit.h"

namespace owl {

TFont::TFont(const char* face, int height, int width, int, int, int weight, std::uint8_t, std::uint8_t italic,
             std::uint8_t underline, std::uint8_t strikeout, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
    : font_(std::make_unique<QFont>(QString::fromLatin1(face))), height_(height), width_(width) {
    QFont& f = *font_;
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight / 10 * 10, 100, 900)));
    f.setItalic(italic != 0);
    f.setUnderline(underline != 0);
    f.setStrikeOut(strikeout != 0);
}

// Fitted when first drawn with, not when made: measuring loads the font, and
// the panel makes its fonts before its window is first shown.
const QFont& TFont::Font() const {
    if (fitted_ || height_ <= 0) return *font_;
    fitted_ = true;
    QFont& f = *font_;
    // The height asks for the character cell, the width for the average
    // character: fit the pixel size to the first, the stretch to the second.
    // Both are read at the asked size: widths scale with the size, and each
    // further size would load another font.
    f.setPixelSize(height_);
    const int cell = QFontMetrics(f).height();
    const double averageAsked = QFontMetricsF(f).averageCharWidth();
    const int size = cell > height_ ? std::max(1, height_ * height_ / cell) : height_;
    f.setPixelSize(size);
    const int average = qRound(averageAsked * size / height_);
    if (width_ > 0 && average > 0) f.setStretch(std::clamp(width_ * 100 / average, 50, 200));
    return f;
}

TFont::~TFont() = default;

TWindowDC::TWindowDC(HWND window) : window_(window) {}

void TWindowDC::SelectObject(const TFont& font) { font_ = &font; }

void TWindowDC::TextOut(int x, int y, const char* text, int count) {
    auto* display = qobject_cast<DisplayField*>(window_);
    if (!display || !font_ || !text) return;
    const std::size_t length = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    display->Draw(DrawnText{std::string(text, length), font_->Height(), x, y}, font_->Font());
}

DrawnText GetDrawnText(HWND window) {
    auto* display = qobject_cast<DisplayField*>(window);
    return display ? display->Drawn() : DrawnText{};
}

}  // namespace owl
