/*
 * Pairs Qt's open-file dialog, which returns a null string on cancel, with the prompts
 * UserFilePrompts gives for saving.
 */
#include "sequence/sequence_prompts.h"

#include <QFileDialog>

namespace sequence {

SequencePrompts UserSequencePrompts() {
    return {
        [](QWidget* parent, const QString& caption, const QString& filter) {
            return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
        },
        UserFilePrompts(),
    };
}

}  // namespace sequence
