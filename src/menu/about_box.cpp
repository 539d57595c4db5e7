/*
 * Fills in the about text and shows it in a modal message box over the parent.
 */
#include "menu/about_box.h"

#include <QMessageBox>
#include <QtGlobal>

#include "version/identity.h"
#include "zeltrik_version.h"

// Arguments go in by number, not by position: %3, the product, lands ahead of %2, the running Qt's
// version.
QString AboutText() {
    return QStringLiteral(
               "<p><b>ZELTRIK %1</b><br>%3</p>"
               "<p>Free software under the GNU General Public License, version 3 or (at your option) any later "
               "version. There is no warranty.</p>"
               "<p>Qt %2</p>")
        .arg(QLatin1String(kProgramVersion), QLatin1String(qVersion()), QLatin1String(kProduct));
}

void ShowAbout(QWidget* parent) { QMessageBox::about(parent, QStringLiteral("About ZELTRIK"), AboutText()); }
