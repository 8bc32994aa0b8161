/*
 * One function-local static serves every caller, so posters and listeners meet.
 */
#include "app/ui/SettingsContentNotices.h"

namespace quenmar::ui {

SettingsContentNotices& SettingsContentNotices::center() {
    static SettingsContentNotices instance;
    return instance;
}

}  // namespace quenmar::ui
