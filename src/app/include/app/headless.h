// The toolkit services of a run without widgets: the pump, the posted work and
// the quit request on Qt Core's loop; nobody is there to answer a box, so its
// text goes to standard error and the program goes on.
#pragma once

#include <string>

#include "toolkit/qt_services.h"

class HeadlessToolkitServices : public owl::QtToolkitServices {
public:
    int MessageBox(owl::TWindow* owner, const std::string& text, const std::string& caption, unsigned style) override;
};
