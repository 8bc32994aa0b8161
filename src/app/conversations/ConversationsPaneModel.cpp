#include "app/conversations/ConversationsPaneModel.h"

#include "app/conversations/ConversationKeeper.h"
#include "app/conversations/ConversationsNotifier.h"
#include "app/conversations/ConversationsSettings.h"
#include "app/conversations/LocaleTexts.h"
#include "common/DeliverOn.h"

namespace quenmar {

using namespace ConversationsSettings;

namespace {

// The folder of a file path: the path without its last component.
QString folderOf(QString path) {
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The tool tip of a check box an administrator may hold on or off.
QString lockToolTip(bool forced, bool on) {
    if (!forced) return QString();
    return on ? ConversationsPaneModel::kForcedOn : ConversationsPaneModel::kForcedOff;
}

}  // namespace

ConversationsPaneModel::ConversationsPaneModel(platform::Preferences& defaults, ManagedTest managed,
                                               std::shared_ptr<ConversationsStore> store,
                                               ConversationsAlerts alerts, ConversationsQueue& background,
                                               QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      managed_(std::move(managed)),
      store_(std::move(store)),
      alerts_(std::move(alerts)),
      background_(background) {
    connect(&ConversationsNotifier::shared(), &ConversationsNotifier::conversationsDidChange, this, [this] {
        if (shown_ && shown_()) refreshStorage();
    });
    refresh(false);
}

bool ConversationsPaneModel::tabsOn() const {
    return defaults_.boolValue(ConversationKeeper::tabsKey).value_or(false);
}

QString ConversationsPaneModel::storageText(const std::optional<ConversationsStore::Status>& status,
                                            bool tabsOn) {
    if (!status || status->conversations <= 0 || !status->exists)
        return QStringLiteral("No conversations are kept.");
    return QString::number(status->conversations) +
           (status->conversations == 1 ? QStringLiteral(" conversation") : QStringLiteral(" conversations")) +
           QStringLiteral(" kept, ") + fileSizeText(status->bytes) + QStringLiteral(", in ") +
           folderOf(status->path) + QStringLiteral(". ") +
           (tabsOn ? QStringLiteral("They are listed in History.")
                   : QStringLiteral("They come back as tabs when Tabs in Ask is on."));
}

QString ConversationsPaneModel::storageLine() const {
    if (!lastReading_) return QString();
    // A reading that failed says why, rather than that nothing is kept.
    if (!*lastReading_) return lastReading_->error();
    return storageText(lastReading_->value(), tabsOn());
}

void ConversationsPaneModel::refresh(bool storage) {
    // Questions at the same time.
    const QList<int> offered = parallelOffered(defaults_, managed_);
    const int parallel = parallelQuestions(defaults_, managed_);
    const std::optional<int> parallelLimit = parallelCap(defaults_, managed_);
    state_.parallelChoices.clear();
    for (int value : offered) state_.parallelChoices.append({QString::number(value), QString::number(value)});
    state_.parallelSelected = int(offered.indexOf(parallel));
    state_.parallelEnabled = tabsOn() && !parallelLimit;
    state_.parallelLimitedShown = parallelLimit.has_value();
    state_.tabsOffNoteShown = !tabsOn();

    state_.storage = storageLine();

    const bool keeping = keep(defaults_);
    const bool keepForced = forced(kKeepKey);
    // Keeping stays the user's to set with Tabs in Ask off too: the note says it then keeps nothing, and
    // the choice holds for when tabs come back.
    state_.keep = keeping;
    state_.keepEnabled = !keepForced;
    state_.keepToolTip = lockToolTip(keepForced, keeping);
    state_.keepInfo = keepForced && !keeping ? kForcedOff : kKeepInfo;

    // A forced retention is shown as the one in force, locked: a choice would not be stored. (Also a forced
    // "forever", which sets no cap.)
    const Retention inForce = retention(defaults_, managed_);
    const bool retentionForced = forced(kRetentionKey);
    QList<Retention> choices{inForce};
    if (!retentionForced) {
        const auto all = allCases<Retention>();
        choices = QList<Retention>(all.begin(), all.end());
    }
    state_.retentionChoices.clear();
    for (Retention choice : choices) state_.retentionChoices.append({title(choice), rawValue(choice)});
    state_.retentionSelected = int(choices.indexOf(inForce));
    state_.retentionEnabled = keeping && !retentionForced;
    state_.retentionLockedShown = retentionForced;

    const bool keepingFiles = keepFiles(defaults_);
    const bool keepFilesForced = forced(kKeepFilesKey);
    state_.keepFiles = keepingFiles;
    state_.keepFilesEnabled = !keepFilesForced && keeping;
    state_.keepFilesToolTip = lockToolTip(keepFilesForced, keepingFiles);

    emit changed();
    if (storage) refreshStorage();
}

void ConversationsPaneModel::refreshStorage() {
    auto answer = deliverOn(this, [this](const Reading& reading, ConversationsStore::KeyState keyState) {
        showStorage(reading, keyState);
    });
    background_.submit([store = store_, answer = std::move(answer)] {
        const auto status = store->status();
        const Reading reading = status ? Reading(*status) : Reading(status.error().message());
        // The key matters only while conversations are saved; asking runs "status" again.
        const ConversationsStore::KeyState keyState =
            status && status->conversations >= 1 ? store->keyState() : ConversationsStore::KeyState::ready;
        answer(reading, keyState);
    });
}

void ConversationsPaneModel::showStorage(const Reading& reading, ConversationsStore::KeyState keyState) {
    savedCount_ = reading ? reading->conversations : 0;
    lastReading_ = reading;
    state_.storage = storageLine();
    state_.deleteAllEnabled = savedCount_ > 0;
    // The texts are the messages the store fails with for the same problems.
    state_.notice =
        keyState == ConversationsStore::KeyState::unreadable
            ? QStringLiteral(
                  "The key for the saved conversations could not be read from the keyring. Nothing was "
                  "changed.")
            : QStringLiteral(
                  "The saved conversations cannot be read on this computer because their key is missing. "
                  "Delete them to start again.");
    state_.noticeShown = keyState != ConversationsStore::KeyState::ready;
    emit changed();
}

void ConversationsPaneModel::showNotice(const std::optional<QString>& message) {
    if (message) state_.notice = *message;
    state_.noticeShown = message.has_value();
    emit changed();
}

void ConversationsPaneModel::setKeep(bool on) {
    if (!forced(kKeepKey)) defaults_.setValue(kKeepKey, on);
}

void ConversationsPaneModel::keepClicked(bool on) {
    if (forced(kKeepKey)) {
        refresh(true);
        return;
    }
    if (!on) {
        // Held on until the user has chosen what becomes of the saved conversations.
        state_.keep = true;
        emit changed();
        auto answer = deliverOn(this, [this](qint64 saved) { turnOff(saved); });
        background_.submit([store = store_, answer = std::move(answer)] {
            const auto status = store->status();
            answer(status ? status->conversations : 0);
        });
        return;
    }
    setKeep(true);
    // Makes the key while nothing is saved; the storage reading queued next sees the outcome.
    auto answer = deliverOn(this, [this](const std::optional<QString>& message) { keyChecked(message); });
    background_.submit([store = store_, answer = std::move(answer)] {
        const auto key = store->keyForUse();
        answer(key ? std::nullopt : std::optional<QString>(key.error().message()));
    });
    refresh(true);
}

void ConversationsPaneModel::keyChecked(const std::optional<QString>& message) {
    showNotice(message);
    refreshStorage();
}

void ConversationsPaneModel::turnOff(qint64 saved) {
    if (saved <= 0) {
        setKeep(false);
        refresh(true);
        return;
    }
    switch (alerts_.turnOff(saved)) {
        case ConversationsTurnOffChoice::deleteThem: {
            auto answer = deliverOn(this, [this](const std::optional<QString>& failure) {
                if (failure) {
                    showNotice(failure);
                } else {
                    setKeep(false);
                }
                refresh(true);
            });
            background_.submit([store = store_, answer = std::move(answer)] {
                const auto removed = store->removeAll();
                answer(removed ? std::nullopt : std::optional<QString>(removed.error().message()));
            });
            return;
        }
        case ConversationsTurnOffChoice::keepThem:
            // They stay in the file, unseen, until keeping is on again.
            setKeep(false);
            refresh(true);
            return;
        case ConversationsTurnOffChoice::cancel:
            refresh(true);
            return;
    }
}

void ConversationsPaneModel::parallelChosen(int index) {
    if (index >= 0 && index < state_.parallelChoices.size()) {
        const int value = state_.parallelChoices.at(index).value.toInt();
        if (!forced(kParallelQuestionsKey) && value >= 1 && value <= 4)
            defaults_.setValue(kParallelQuestionsKey, value);
    }
    refresh(false);
}

void ConversationsPaneModel::retentionChosen(int index) {
    if (index < 0 || index >= state_.retentionChoices.size()) return;
    if (const std::optional<Retention> chosen =
            fromRawValue<Retention>(state_.retentionChoices.at(index).value)) {
        setRetention(*chosen, defaults_, managed_);
        state_.retentionSelected = index;
    }
}

void ConversationsPaneModel::keepFilesClicked(bool on) {
    if (!forced(kKeepFilesKey)) defaults_.setValue(kKeepFilesKey, on);
    refresh(true);
}

void ConversationsPaneModel::deleteAllClicked() {
    if (!alerts_.confirmDeleteAll(savedCount_)) return;
    auto answer = deliverOn(this, [this](const std::optional<QString>& failure) {
        showNotice(failure);
        refreshStorage();
    });
    background_.submit([store = store_, answer = std::move(answer)] {
        const auto removed = store->removeAll();
        answer(removed ? std::nullopt : std::optional<QString>(removed.error().message()));
    });
}

}  // namespace quenmar
