#pragma once

// Announces that the saved conversations changed: after a successful save, after the delete of a cleared
// conversation and after a successful delete from the history. The Conversations settings pane listens.

#include <QObject>

namespace quenmar {

class ConversationsNotifier final : public QObject {
    Q_OBJECT

public:
    // The application's notifier; made on first use, which must be on the main thread.
    static ConversationsNotifier& shared();

signals:
    void conversationsDidChange();

private:
    using QObject::QObject;
};

}  // namespace quenmar
