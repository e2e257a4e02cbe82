#include "gui/app/application.h"

#include "core/text/texts.h"
#include "gui/app/prompts.h"
#include "core/base/kavtypes.h"

#include <exception>
#include <new>

namespace kav {

TKAVApplication::TKAVApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TKAVApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const KavError& e) {
        Prompts().ShowMessage(activeWindow(), e.message());
    } catch (const std::bad_alloc&) {
        // What the action built is freed by now; its files are replaced only on success.
        Prompts().ShowMessage(activeWindow(), Tr(TextId::NotEnoughMemoryForAction));
    } catch (const std::exception& e) {
        Prompts().ShowMessage(activeWindow(), QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace kav
