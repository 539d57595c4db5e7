/*
 * Finds a dialog's static template by resource id, comparing the panel's and Setup's in turn.
 */
#include "resources/dialog_template.h"

#include "resources/panel_1001.h"
#include "resources/setup_1002.h"

const DialogTemplate* FindDialogTemplate(int resourceId) {
    for (const DialogTemplate* t : {&kPanelTemplate, &kSetupTemplate})
        if (t->id == resourceId) return t;
    return nullptr;
}
