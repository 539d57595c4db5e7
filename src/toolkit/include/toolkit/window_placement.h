// Where the toolkit puts the windows it opens: a box over its owner, a frame
// on its screen, wide enough that the window manager need not cut the caption.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// The top-left corner that centres size on over, kept inside screen.
QPoint CentredOn(const QRect& over, QSize size, const QRect& screen);

// The width a window's frame needs to show caption whole beside its buttons.
int CaptionWidth(const QString& caption);

// Centres window on owner's top-level window, or on the screen without one.
void CentreOnOwner(QWidget& window, QWidget* owner);
