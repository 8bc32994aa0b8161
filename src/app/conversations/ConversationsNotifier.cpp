#include "app/conversations/ConversationsNotifier.h"

namespace quenmar {

ConversationsNotifier& ConversationsNotifier::shared() {
    static ConversationsNotifier* const notifier =
        new ConversationsNotifier();  // lives as long as the program
    return *notifier;
}

}  // namespace quenmar
