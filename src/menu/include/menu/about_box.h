// "About": the program's version, licence and the Qt it runs on.
#pragma once

#include <QString>

class QWidget;

QString AboutText();
void ShowAbout(QWidget* parent);
