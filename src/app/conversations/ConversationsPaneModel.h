#pragma once

// What the Conversations settings pane shows and does, without widgets: how many questions may run at the
// same time, whether and how long conversations are kept, whether added files are kept with them, where and
// how much is stored, and deleting them all. Reads and writes the conversations settings (a value the
// administrator forces always wins, and its control is locked) and asks the store, on the conversations
// queue, for the status, the key and deleting; never through the keeper. Main thread only.

#include "app/config/ProfileManaged.h"
#include "app/conversations/ConversationsAlerts.h"
#include "app/conversations/ConversationsQueue.h"
#include "app/conversations/ConversationsStore.h"
#include "platform/Preferences.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

// Everything the pane's controls show.
struct ConversationsPaneState {
    struct Choice {
        QString title;
        QString value;  // the number of questions, or the retention's raw value
        bool operator==(const Choice&) const = default;
    };

    QList<Choice> parallelChoices;
    int parallelSelected = -1;  // index in parallelChoices; -1: none
    bool parallelEnabled = false;
    bool parallelLimitedShown = false;
    bool tabsOffNoteShown = false;

    bool keep = false;
    bool keepEnabled = true;
    QString keepToolTip;
    QString keepInfo;

    QList<Choice> retentionChoices;
    int retentionSelected = -1;
    bool retentionEnabled = false;
    bool retentionLockedShown = false;

    bool keepFiles = false;
    bool keepFilesEnabled = false;
    QString keepFilesToolTip;

    QString storage;  // empty until the first reading
    QString notice;
    bool noticeShown = false;
    bool deleteAllEnabled = true;  // until the first reading

    bool operator==(const ConversationsPaneState&) const = default;
};

class ConversationsPaneModel final : public QObject {
    Q_OBJECT

public:
    static inline const QString kForcedOn = QStringLiteral("Set by your administrator.");
    static inline const QString kForcedOff = QStringLiteral("Your administrator has turned this off.");
    static inline const QString kKeepInfo = QStringLiteral(
        "Saves each conversation in an encrypted file on this computer, so it is still there after a "
        "restart. "
        "Passwords and keys are never saved.");

    ConversationsPaneModel(platform::Preferences& defaults, ManagedTest managed,
                           std::shared_ptr<ConversationsStore> store, ConversationsAlerts alerts,
                           ConversationsQueue& background = ConversationsQueue::shared(),
                           QObject* parent = nullptr);

    const ConversationsPaneState& state() const { return state_; }
    // Whether the pane is on screen: a change of the saved conversations is read again only then.
    void setShownTest(std::function<bool()> shown) { shown_ = std::move(shown); }

    // Brings every control up to date with the settings; with `storage` it also reads the store's status.
    void refresh(bool storage);
    // The user's actions.
    void parallelChosen(int index);
    // `on`: the check box's state after the click.
    void keepClicked(bool on);
    void retentionChosen(int index);
    void keepFilesClicked(bool on);
    void deleteAllClicked();

    // The storage line of a status: how many are kept, their size and folder; or that none are.
    static QString storageText(const std::optional<ConversationsStore::Status>& status, bool tabsOn);

signals:
    // The state changed.
    void changed();

private:
    // A status reading: the status, or why it failed.
    using Reading = Result<ConversationsStore::Status, QString>;

    bool forced(const QString& key) const { return managed_(defaults_, key); }
    bool tabsOn() const;
    void setKeep(bool on);
    void refreshStorage();
    void showStorage(const Reading& reading, ConversationsStore::KeyState keyState);
    void keyChecked(const std::optional<QString>& message);
    void turnOff(qint64 saved);
    void showNotice(const std::optional<QString>& message);
    QString storageLine() const;

    platform::Preferences& defaults_;
    ManagedTest managed_;
    std::shared_ptr<ConversationsStore> store_;
    ConversationsAlerts alerts_;
    ConversationsQueue& background_;
    std::function<bool()> shown_;
    ConversationsPaneState state_;
    std::optional<Reading> lastReading_;
    qint64 savedCount_ = 0;
};

}  // namespace quenmar
