/*
 * Plays one clipboard shared by several processes, all inside one program. Operations that depend
 * on the caller end in methods taking a process number: FakePasteboard passes ownProcess and
 * FakeProcessPasteboard its own, so ownership and read notices differ by caller. A clear raises
 * the change count and adds a history entry, while writeItems only fills the items and sets the
 * owner, so a write is a clear followed by writeItems. Whether a change was the person's is found
 * by comparing that history with the recorded presses.
 */
#include "support/FakePasteboard.h"

#include "support/FakeClock.h"

#include <algorithm>
#include <utility>

namespace quenmar::test {

using platform::pasteboard::StringType;

using Lock = std::lock_guard<std::mutex>;

std::int64_t FakePasteboard::changeCount() {
    const Lock lock(mutex_);
    return changeCount_;
}

std::optional<QString> FakePasteboard::primaryText(double) {
    const Lock lock(mutex_);
    return primary;
}

void FakePasteboard::beforeChange() {
    std::function<void()> before;
    {
        const Lock lock(mutex_);
        // The hook is called from a copy, so it may reset beforeClear while it runs. A hook that
        // clears the clipboard comes back through here and has to end that recursion itself.
        before = beforeClear;
    }
    if (before) before();
}

double FakePasteboard::timeNow() const {
    return clock ? clock->now() : 0.0;
}

int FakePasteboard::itemCount() const {
    const Lock lock(mutex_);
    return int(items_.size());
}

std::int64_t FakePasteboard::clearLocked(std::int32_t self, double at) {
    items_.clear();
    owner_ = self;
    // The entry carries the count after the raise: the first clear goes from 0 to 1 and is
    // recorded as 1, so changesSince(0) includes it.
    ownerHistory_.append({++changeCount_, owner_, at});
    return changeCount_;
}

std::int64_t FakePasteboard::clearContents() {
    return clearContentsAs(ownProcess);
}

std::int64_t FakePasteboard::clearContentsAs(std::int32_t self) {
    beforeChange();
    const double at = timeNow();
    const Lock lock(mutex_);
    return clearLocked(self, at);
}

QList<QStringList> FakePasteboard::itemTypes() {
    const Lock lock(mutex_);
    return itemTypesLocked();
}

QList<QStringList> FakePasteboard::itemTypesLocked() const {
    QList<QStringList> types;
    for (const Item& item : items_) {
        QStringList t;
        for (const auto& [type, bytes] : item.data) t.append(type);
        // A type that is both stored and promised is listed once, among the stored ones.
        for (const QString& type : item.promisedTypes) {
            if (!t.contains(type)) t.append(type);
        }
        types.append(t);
    }
    return types;
}

std::optional<QByteArray> FakePasteboard::data(int index, const QString& type) {
    return dataAs(index, type, ownProcess);
}

std::optional<QByteArray> FakePasteboard::dataAs(int index, const QString& type, std::int32_t self) {
    std::unique_lock lock(mutex_);
    if (index < 0 || index >= items_.size()) return std::nullopt;
    const Item& item = items_[index];
    std::optional<QByteArray> result;
    for (const auto& [t, bytes] : item.data) {
        if (t == type) result = bytes;
    }
    // Stored bytes win; the provider is asked only for a type that is still just promised.
    if (!result && item.promisedTypes.contains(type) && item.provider) {
        ++providerCalls;
        // The provider may touch the pasteboard: it runs on a copy, outside the lock.
        const auto provider = item.provider;
        lock.unlock();
        result = provider(type);
        lock.lock();
        // The index is checked again because the clipboard may have been emptied while unlocked.
        // Moving the type from promised to stored lets later reads use the kept bytes without
        // another provider call. If the type is no longer promised there, nothing is stored, but
        // this reader still gets its result.
        if (index < items_.size() && items_[index].promisedTypes.removeAll(type) > 0)
            items_[index].data.append({type, *result});
    }
    // Reads of our own contents are not told; another process's are, with its number.
    if (result && owner_ != self && index < items_.size() && items_[index].onRead) {
        const auto onRead = items_[index].onRead;
        lock.unlock();
        onRead(type, {self});
    }
    return result;
}

bool FakePasteboard::writeItems(const QList<platform::PasteboardItem>& items) {
    return writeItemsAs(items, ownProcess);
}

// Appends to the items present and neither raises the change count nor touches the history, so a
// caller that wants to replace the contents must clear first.
bool FakePasteboard::writeItemsAs(const QList<platform::PasteboardItem>& items, std::int32_t self) {
    const Lock lock(mutex_);
    QList<QStringList> logged;
    for (const auto& item : items) {
        QStringList t;
        for (const auto& [type, bytes] : item.data) t.append(type);
        t.append(item.promisedTypes);
        logged.append(t);
    }
    // Logged before the refusal is checked, so writeLog also shows attempts that were refused.
    writeLog.append(logged);
    if (refuseWrites) return false;
    owner_ = self;
    for (const auto& item : items)
        items_.append(Item{item.data, item.promisedTypes, item.provider, item.onRead});
    return true;
}

std::optional<QString> FakePasteboard::string() {
    // The lock is not held across the loop, because itemCount() and data() each take it. Going
    // through data() means a promised plain text is fetched from its provider.
    for (int i = 0; i < itemCount(); ++i) {
        if (const auto bytes = data(i, StringType)) return QString::fromUtf8(*bytes);
    }
    return std::nullopt;
}

QList<std::int32_t> FakePasteboard::ownerProcesses() {
    const Lock lock(mutex_);
    if (!owner_) return {};
    return {*owner_};
}

QList<platform::PasteboardOwnerChange> FakePasteboard::changesSince(std::int64_t changeCount) {
    return changesSinceAs(changeCount, ownProcess);
}

QList<platform::PasteboardOwnerChange> FakePasteboard::changesSinceAs(std::int64_t changeCount,
                                                                      std::int32_t self) {
    const Lock lock(mutex_);
    QList<platform::PasteboardOwnerChange> changes;
    for (const OwnerChange& made : ownerHistory_) {
        const std::int64_t count = made.count;
        const std::optional<std::int32_t> owner = made.owner;
        if (count <= changeCount) continue;
        platform::PasteboardOwnerChange change;
        change.count = count;
        if (owner) change.processes = {*owner};
        change.ours = owner == self;
        // A press explains a change when it came at or after the asked count, before the change,
        // and into the change's owner. Asked since 4, a press into 77 recorded at count 4 marks
        // 77's change 5; one recorded at 5 is too late for that change but marks a change 6 by 77.
        // Presses are not used up, so one can mark several changes.
        change.byThePerson =
            !change.ours &&
            (handUnseen || std::any_of(presses_.cbegin(), presses_.cend(), [&](const Press& press) {
                 return press.after >= changeCount && press.after < count && press.into && owner &&
                        press.into == owner;
             }));
        changes.append(change);
    }
    return changes;
}

// Applies the same rule as changesSinceAs and stops at the first match, so the two must be changed
// together. It does not lock, because its callers already hold mutex_.
bool FakePasteboard::personsChangeSinceLocked(std::int64_t since, std::int32_t self) const {
    for (const auto& [count, owner, at] : ownerHistory_) {
        if (count <= since || owner == self) continue;
        if (handUnseen) return true;
        for (const Press& press : presses_) {
            if (press.after >= since && press.after < count && press.into && owner && press.into == owner)
                return true;
        }
    }
    return false;
}

void FakePasteboard::personPressesInto(std::optional<std::int32_t> process) {
    const Lock lock(mutex_);
    presses_.append({changeCount_, process});
}

void FakePasteboard::personCopies(const QString& text, std::optional<std::int32_t> process) {
    // The press has to come first. Recorded at count 4, it precedes the copy's change 5; recorded
    // after the copy it would carry 5 and no longer count as before it.
    personPressesInto(process);
    copyString(text, process);
}

void FakePasteboard::offerHeldContents(platform::HeldContentsOffer offer) {
    offerHeldContentsAs(std::move(offer), ownProcess);
}

void FakePasteboard::offerHeldContentsAs(platform::HeldContentsOffer offer, std::int32_t self) {
    const Lock lock(mutex_);
    // An offer without an answer function withdraws the current one, but only for the process that
    // holds it, so an earlier holder cannot remove a newer offer.
    if (!offer.answer) {
        if (holder_ == self) holder_.reset();
        return;
    }
    holder_ = self;
    offer_ = std::move(offer);
}

std::optional<QByteArray> FakePasteboard::heldContentsElsewhere(
    const platform::PasteboardReadLimits& limits) {
    return heldContentsElsewhereAs(limits, ownProcess);
}

std::optional<QByteArray> FakePasteboard::heldContentsElsewhereAs(
    const platform::PasteboardReadLimits& limits, std::int32_t self) {
    platform::HeldContentsOffer offer;
    {
        const Lock lock(mutex_);
        // The offer lapses once the person has copied since it was made. This is judged from the
        // holder's side, so the holder's own writes do not end it.
        if (!holder_ || holder_ == self || personsChangeSinceLocked(offer_.since, *holder_))
            return std::nullopt;
        offer = offer_;
    }
    if (silentOwner || heldUnanswered) {
        if (clock) clock->sleep(std::min(limits.timeout, limits.answerTimeout));
        // Empty bytes mean that a holder exists but did not answer. An absent result covers the
        // rest: no other holder, a lapsed offer, or an answer that is empty or too large.
        return QByteArray();
    }
    const QByteArray bytes = offer.answer(QString());
    if (bytes.isEmpty() || bytes.size() > limits.maxBytes) return std::nullopt;
    // Told only when the bytes are handed over; a rejected answer has already returned.
    if (offer.onAsked) offer.onAsked(QString(), {self});
    return bytes;
}

std::optional<QString> FakePasteboard::stringReadBy(std::optional<std::int32_t> reader) {
    return stringReadBy(reader ? QList<std::int32_t>{*reader} : QList<std::int32_t>{});
}

std::optional<QString> FakePasteboard::stringReadBy(const QList<std::int32_t>& readerProcesses) {
    for (int i = 0; i < itemCount(); ++i) {
        // Read as its owner would, untold: the read is told below as the given reader's.
        std::int32_t owner = ownProcess;
        {
            const Lock lock(mutex_);
            owner = owner_.value_or(ownProcess);
        }
        const auto bytes = dataAs(i, StringType, owner);
        if (!bytes) continue;
        platform::PasteboardReadObserver onRead;
        {
            const Lock lock(mutex_);
            if (i < items_.size()) onRead = items_[i].onRead;
        }
        if (onRead) onRead(StringType, readerProcesses);
        return QString::fromUtf8(*bytes);
    }
    return std::nullopt;
}

std::optional<QList<platform::PasteboardItemData>> FakePasteboard::readAll(
    const platform::PasteboardReadLimits& limits) {
    return readAllAs(limits, ownProcess);
}

std::optional<QList<platform::PasteboardItemData>> FakePasteboard::readAllAs(
    const platform::PasteboardReadLimits& limits, std::int32_t self) {
    // The hook is taken out before it is called, so a read made inside it does not run it again.
    if (const auto before = std::exchange(beforeRead, {})) before();
    if (silentOwner) {
        if (clock) clock->sleep(std::min(limits.timeout, limits.answerTimeout));
        return std::nullopt;
    }
    if (clock && transferSeconds > 0) {
        // With a timeout of 1 s, a transfer of 3 s sleeps 1 s and fails, while one of 0.5 s sleeps
        // 0.5 s and goes on.
        clock->sleep(std::min(limits.timeout, transferSeconds));
        if (transferSeconds > limits.timeout) return std::nullopt;
    }
    const std::int64_t countBefore = changeCount();
    const QList<QStringList> types = itemTypes();
    // One request for the list of types and one for each type: two items with 2 and 1 types make
    // 4.
    int requests = 1;
    for (const auto& item : types) requests += int(item.size());
    if (!answeredInTime(self, requests, limits)) return std::nullopt;
    // Contents that changed while their owner answered were not read whole.
    if (changeCount() != countBefore) return std::nullopt;
    QList<platform::PasteboardItemData> items;
    qint64 total = 0;
    for (int i = 0; i < types.size(); ++i) {
        platform::PasteboardItemData item;
        for (const QString& type : types[i]) {
            const auto bytes = dataAs(i, type, self);
            // A type without bytes is skipped, but its item is still added, so positions in the
            // result match those on the clipboard.
            if (!bytes) continue;
            total += bytes->size();
            // The limit covers all items together, and a total exactly at the limit still passes.
            if (total > limits.maxBytes) return std::nullopt;
            item.append({type, *bytes});
        }
        items.append(item);
    }
    std::optional<std::int32_t> owner;
    {
        const Lock lock(mutex_);
        owner = owner_;
    }
    // The takeover makes the manager the owner, so this condition is false on a repeated read and
    // that read can succeed. Contents owned by the reader are not taken over.
    if (managerTakingOverMidRead && owner != managerTakingOverMidRead && owner != self) {
        copyItems(contents(), managerTakingOverMidRead);
        return std::nullopt;
    }
    return items;
}

bool FakePasteboard::answeredInTime(std::int32_t self, int requests,
                                    const platform::PasteboardReadLimits& limits) {
    double each = 0;
    {
        const Lock lock(mutex_);
        // Without an owner, for the reader's own contents, or for a process with no entry in
        // answerSeconds, there is nothing to wait for.
        if (!owner_ || *owner_ == self || !answerSeconds.contains(*owner_)) return true;
        each = answerSeconds.value(*owner_);
    }
    const double total = each * requests;
    // Four requests at 0.15 s take 0.6 s, which is in time for a timeout of 1 s and an answer
    // timeout of 0.2 s. With an answer timeout of 0.1 s the read gives up after 0.1 s; with a
    // timeout of 0.5 s instead, after 0.5 s.
    const bool inTime = each <= limits.answerTimeout && total <= limits.timeout;
    // Given up after the answer timeout where one answer is later than that, else at the whole timeout.
    if (clock)
        clock->sleep(inTime                        ? total
                     : each > limits.answerTimeout ? std::min(limits.timeout, limits.answerTimeout)
                                                   : limits.timeout);
    return inTime;
}

void FakePasteboard::keepAfterEnd(const platform::ClipboardAfterEnd& after) {
    // The cast of a null clock also gives null, so an unset clock takes the base class's route as
    // well.
    auto* fake = dynamic_cast<FakeClock*>(clock);
    if (!fake) return Pasteboard::keepAfterEnd(after);
    if (after.servedFor <= 0) return;
    // The callback keeps this object's pointer and its own copy of `after`, so the pasteboard must
    // still exist when it runs.
    fake->scheduleAfter(after.servedFor, [this, after] {
        {
            // The lock ends with this inner block because copyItems takes it again.
            const Lock lock(mutex_);
            // The person copied meanwhile: theirs stays.
            if (personsChangeSinceLocked(after.since, keeperProcess)) return;
        }
        copyItems(after.person, keeperProcess);
    });
}

std::optional<QString> FakeProcessPasteboard::string() {
    // Uses this class's data(), so the read is made as process_ and items owned by another process
    // are told of it.
    for (int i = 0; i < shared_.itemTypes().size(); ++i) {
        if (const auto bytes = data(i, StringType)) return QString::fromUtf8(*bytes);
    }
    return std::nullopt;
}

void FakePasteboard::copyString(const QString& text, std::optional<std::int32_t> owner) {
    copyItems({{{StringType, text.toUtf8()}}}, owner);
}

void FakePasteboard::copyItems(const QList<PasteboardData>& items, std::optional<std::int32_t> owner) {
    beforeChange();
    const double at = timeNow();
    {
        // Emptied and filled as one change: a reader on another thread sees the old contents or the new.
        const Lock lock(mutex_);
        // clearLocked needs a process number, but a copy's owner may be unknown. ownProcess only
        // fills the place until the next two lines put the real owner into owner_ and the new
        // history entry, under the same lock.
        clearLocked(ownProcess, at);
        owner_ = owner;
        ownerHistory_.last().owner = owner;
        for (const auto& data : items) items_.append(Item{data, {}, {}, {}});
    }
    // The manager's copy is a second change: with manager 99, a copy by 77 leaves an entry for 77
    // and then one for 99. The nested call has the manager as owner, which ends the recursion.
    if (keepingManager && owner != keepingManager) copyItems(items, keepingManager);
}

QList<PasteboardData> FakePasteboard::contents() const {
    const Lock lock(mutex_);
    QList<PasteboardData> result;
    for (const Item& item : items_) result.append(item.data);
    return result;
}

std::optional<QString> FakePasteboard::storedString() const {
    const Lock lock(mutex_);
    for (const Item& item : items_) {
        for (const auto& [type, bytes] : item.data) {
            if (type == StringType) return QString::fromUtf8(bytes);
        }
    }
    return std::nullopt;
}

}  // namespace quenmar::test
