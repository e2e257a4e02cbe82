/*
 * Turns the text from OutputRefusal into a yes or no; an empty text means the path is allowed.
 */
#include "gui/app/outputprompt.h"

#include "gui/app/prompts.h"

namespace kav {

bool OutputAllowed(QWidget* owner, const QString& path, const QStringList& inputs, TFileContent writes) {
    const QString refusal = OutputRefusal(path, inputs, writes);
    if (refusal.isEmpty()) return true;
    Prompts().ShowMessage(owner, refusal);
    return false;
}

}  // namespace kav
