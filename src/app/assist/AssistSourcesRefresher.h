#pragma once

// The refresher of the sources attached to open conversations, as the question road sees it: whether it
// is open, and the generation that voids a reload in flight when it closes.

#include <QtGlobal>

namespace quenmar {

struct AssistSourcesRefresher {
    bool isOpen = false;
    qint64 generation = 0;
};

}  // namespace quenmar
