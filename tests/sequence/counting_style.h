// Fusion, counting the controls it is asked to draw and the contents it is
// asked to measure: what a widget draws or measures again, and what it takes
// from what it kept.
#pragma once

#include <map>

#include <QProxyStyle>
#include <QStyleFactory>

namespace sequence_test {

class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        ++drawn[element];
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        ++measured[type];
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    mutable std::map<ControlElement, int> drawn;
    mutable std::map<ContentsType, int> measured;
};

}  // namespace sequence_test
