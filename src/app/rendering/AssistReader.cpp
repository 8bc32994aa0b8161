#include "app/rendering/AssistReader.h"

#include "app/rendering/AssistTextFormatter.h"
#include "common/EnvironmentSwitch.h"

namespace quenmar::AssistReader {

bool enabled() {
    return AssistTextFormatter::richAnswersEnabled() &&
           environmentSwitchOn("QUENMAR_READER_ANSWERS", SwitchBlanks::kept);
}

}  // namespace quenmar::AssistReader
