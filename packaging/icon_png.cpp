// icon_png SIZE FILE: writes the program's own icon as a SIZE x SIZE PNG for
// the desktop's icon theme, so the installed icons never drift from the one
// the windows show.
#include <QImage>
#include <QString>
#include <cstdio>

#include "resources/icon_1010.h"

int main(int argc, char** argv) {
    bool sized = false;
    const int size = argc == 3 ? QString::fromLocal8Bit(argv[1]).toInt(&sized) : 0;
    if (!sized || size <= 0) {
        std::fputs("usage: icon_png SIZE FILE\n", stderr);
        return 2;
    }
    const QImage icon = QImage(kIcon1010Xpm).convertToFormat(QImage::Format_ARGB32);
    // The icon is pixel art: whole multiples keep its edges sharp, and only
    // what is left over is smoothed.
    const int factor = (size + icon.width() - 1) / icon.width();
    QImage image = icon.scaled(icon.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (image.width() != size) image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "icon_png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
