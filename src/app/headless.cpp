#include "app/headless.h"

#include <QByteArray>
#include <QtGlobal>

#include "diagnostics/diagnose.h"

int HeadlessToolkitServices::MessageBox(TWindow*, const std::string& text, const std::string& caption, unsigned) {
    // One line each, whatever line breaks the box's text has.
    std::string line = caption + ": " + text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    Diagnose(line);
    return IDOK;
}

void ChooseHeadlessPlatform() { qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen")); }
