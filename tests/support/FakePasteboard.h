#pragma once

// FakePasteboard: an in-memory clipboard with a change count and data provided on demand.
//
//   pasteboard.copyString("user text");                    // someone copies text (count grows)
//   pasteboard.copyString("copied", 77);                   // ... in process 77, which now owns it
//   pasteboard.personCopies("theirs", 77);                 // the person's hand reached 77, which copies
//   pasteboard.personPressesInto(77);                      // a copy of the person's (a copy key, a menu's
//                                                          // Copy) reached 77
//   pasteboard.copyItems({{{"text/html", "<b>x</b>"}, {"text/plain;charset=utf-8", "x"}}});
//   pasteboard.refuseWrites = true;                        // writeItems answers false
//   pasteboard.silentOwner = true;                         // readAll gets no answer from the owner
//   pasteboard.keepingManager = 99;                        // process 99 takes every copy over at once
//   pasteboard.managerTakingOverMidRead = 99;              // ... or while it is first read
//   pasteboard.answerSeconds[99] = 0.15;                   // process 99 answers each request 150 ms late
//   pasteboard.beforeClear = [&] { ... };                  // runs as anyone empties the clipboard
//   FakeProcessPasteboard second(pasteboard, 2);           // the same clipboard as another process of ours
//   pasteboard.handUnseen = true;                          // the desktop shows nobody's hand
//
// Promised types are produced by the item's provider the first time a reader asks for them (then kept),
// like a real clipboard. `writeLog` keeps the types of every item of every writeItems call; `contents()`
// shows the stored bytes without asking any provider.
//
// Its operations may come from several threads at once (a read's watch beside the next paste): its state is
// kept under a lock, while what it calls back (beforeClear, providers, read observers, the clock's sleeps)
// runs outside it, so a callback may use the clipboard and another thread may go on meanwhile. The test sets
// the settings below while no other thread uses the fake, and reads `writeLog` and `providerCalls` once its
// threads are done.

#include "platform/Clock.h"
#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

namespace quenmar::test {

using PasteboardData = QList<QPair<QString, QByteArray>>;

class FakePasteboard final : public platform::Pasteboard {
public:
    std::int64_t changeCount() override;
    std::int64_t clearContents() override;
    QList<QStringList> itemTypes() override;
    std::optional<QByteArray> data(int item, const QString& type) override;
    bool writeItems(const QList<platform::PasteboardItem>& items) override;
    std::optional<QString> string() override;
    // The owner's process as copyString named it; ownProcess after our own writes.
    QList<std::int32_t> ownerProcesses() override;
    // byThePerson: a copy of personPressesInto reached the change's owner after `changeCount` (one into a
    // program nobody can name reaches none, nor a change whose owner is not named); every change by another
    // process with handUnseen.
    QList<platform::PasteboardOwnerChange> changesSince(std::int64_t changeCount) override;
    // The plain text as another program reads it: items that watch their reads learn `reader` (nothing: a
    // reader the desktop could not name), or a sandboxed reader's numbers, outermost first.
    std::optional<QString> stringReadBy(std::optional<std::int32_t> reader);
    std::optional<QString> stringReadBy(const QList<std::int32_t>& readerProcesses);
    // The items as data() gives them; nothing when the owner is silent or they hold more than the limit.
    std::optional<QList<platform::PasteboardItemData>> readAll(
        const platform::PasteboardReadLimits& limits) override;
    // One process holds the person's contents at a time (the newest offer); another asks it.
    void offerHeldContents(platform::HeldContentsOffer offer) override;
    std::optional<QByteArray> heldContentsElsewhere(const platform::PasteboardReadLimits& limits) override;
    std::optional<QString> primaryText(double) override;
    // As the clipboard keeper does for a process that ends: what stands now stays, and the person's contents
    // take its place (owned by keeperProcess) `servedFor` later on `clock`, unless the person copied
    // meanwhile. Without a FakeClock they go back now. The watch after that is not played.
    void keepAfterEnd(const platform::ClipboardAfterEnd& after) override;

    // Another application copies; `owner` is its process, where the desktop can tell it.
    void copyString(const QString& text, std::optional<std::int32_t> owner = std::nullopt);
    void copyItems(const QList<PasteboardData>& items, std::optional<std::int32_t> owner = std::nullopt);
    // A copy of the person's (a copy key, a menu's Copy) reaches `process` (nothing: a program nobody can
    // name).
    void personPressesInto(std::optional<std::int32_t> process);
    // The person copies in `process`: their hand reaches it, and it copies.
    void personCopies(const QString& text, std::optional<std::int32_t> process);

    QList<PasteboardData> contents() const;
    // The plain text currently stored, without asking providers.
    std::optional<QString> storedString() const;

    // The process our own writes are owned by.
    static constexpr std::int32_t ownProcess = 1;
    bool refuseWrites = false;
    // What is selected now, as the primary selection gives it.
    std::optional<QString> primary;
    // Another application owns the contents and does not answer in time.
    bool silentOwner = false;
    // The process of ours that holds the person's contents does not answer when asked for them.
    bool heldUnanswered = false;
    // The desktop cannot show the person's hand: every change by another process counts as theirs.
    bool handUnseen = false;
    // Where given, a read of a silent owner's contents waits its answer timeout out on this clock.
    platform::Clock* clock = nullptr;
    // Where `clock` is given, an answering owner takes this long to hand its contents over (a large image);
    // a read whose timeout is shorter gets nothing.
    double transferSeconds = 0;
    // A clipboard manager's process: it takes another program's copy over as its own at once, contents
    // unchanged, as clipboard managers do to keep a copy alive after its program ends.
    std::optional<std::int32_t> keepingManager;
    // A clipboard manager's process that takes a new copy over while it is first read, contents unchanged:
    // that read sees the clipboard change under it and gets nothing, as a read whose owner changed does.
    std::optional<std::int32_t> managerTakingOverMidRead;
    // How late each owner (by process) answers each request for its contents: the list of types, then each
    // type's bytes. A read whose timeout (or answer timeout) is shorter than its requests take gets nothing;
    // waited out on `clock`.
    QHash<std::int32_t, double> answerSeconds;
    // Runs first whenever anyone empties the clipboard (a write or a restore begins), on that thread.
    std::function<void()> beforeClear;
    // Runs once, first, when a read of the whole contents next begins, on that thread: another program's
    // change made after the reader judged the clipboard and before it asked for what it holds.
    std::function<void()> beforeRead;
    // The clipboard keeper's process, owning what keepAfterEnd puts back.
    static constexpr std::int32_t keeperProcess = 5;
    QList<QList<QStringList>> writeLog;
    int providerCalls = 0;

private:
    friend class FakeProcessPasteboard;
    struct Item {
        PasteboardData data;
        QStringList promisedTypes;
        platform::PasteboardDataProvider provider;
        platform::PasteboardReadObserver onRead;
    };
    // The operations as process `self` makes them: its writes are its own, and its reads of another
    // process's promised data are told to the item.
    std::int64_t clearContentsAs(std::int32_t self);
    bool writeItemsAs(const QList<platform::PasteboardItem>& items, std::int32_t self);
    std::optional<QByteArray> dataAs(int item, const QString& type, std::int32_t self);
    std::optional<QList<platform::PasteboardItemData>> readAllAs(const platform::PasteboardReadLimits& limits,
                                                                 std::int32_t self);
    QList<platform::PasteboardOwnerChange> changesSinceAs(std::int64_t changeCount, std::int32_t self);
    void offerHeldContentsAs(platform::HeldContentsOffer offer, std::int32_t self);
    std::optional<QByteArray> heldContentsElsewhereAs(const platform::PasteboardReadLimits& limits,
                                                      std::int32_t self);
    // Waits out the owner's answers to `requests` requests by `self`: false when they come too late.
    bool answeredInTime(std::int32_t self, int requests, const platform::PasteboardReadLimits& limits);
    // Under the lock: empties the clipboard as `self`, made at `at`; gives the new change count.
    std::int64_t clearLocked(std::int32_t self, double at);
    QList<QStringList> itemTypesLocked() const;
    int itemCount() const;
    // Runs beforeClear, outside the lock, as a change begins.
    void beforeChange();
    // The clock's time (0 without one), read outside the lock.
    double timeNow() const;

    mutable std::mutex mutex_;
    std::int64_t changeCount_ = 0;
    QList<Item> items_;
    std::optional<std::int32_t> owner_;
    struct OwnerChange {
        std::int64_t count;
        std::optional<std::int32_t> owner;
        double at;
    };
    QList<OwnerChange> ownerHistory_;  // the owner of each change, and when it was made
    struct Press {
        std::int64_t after;  // the change count when it came
        std::optional<std::int32_t> into;
    };
    QList<Press> presses_;
    // The process of ours holding the person's contents, and its offer.
    std::optional<std::int32_t> holder_;
    platform::HeldContentsOffer offer_;
    // Under the lock: whether a change the person's hand made came after `since` (as seen by `self`).
    bool personsChangeSinceLocked(std::int64_t since, std::int32_t self) const;
};

// The clipboard of a FakePasteboard as another process of ours sees it (two bridges, or the bridge beside
// the tray): its writes are owned by `process`, and its reads of the other's items are told as its reads.
class FakeProcessPasteboard final : public platform::Pasteboard {
public:
    FakeProcessPasteboard(FakePasteboard& shared, std::int32_t process)
        : shared_(shared), process_(process) {}

    std::int64_t changeCount() override { return shared_.changeCount(); }
    std::int64_t clearContents() override { return shared_.clearContentsAs(process_); }
    QList<QStringList> itemTypes() override { return shared_.itemTypes(); }
    std::optional<QByteArray> data(int item, const QString& type) override {
        return shared_.dataAs(item, type, process_);
    }
    bool writeItems(const QList<platform::PasteboardItem>& items) override {
        return shared_.writeItemsAs(items, process_);
    }
    std::optional<QString> string() override;
    QList<std::int32_t> ownerProcesses() override { return shared_.ownerProcesses(); }
    QList<platform::PasteboardOwnerChange> changesSince(std::int64_t changeCount) override {
        return shared_.changesSinceAs(changeCount, process_);
    }
    std::optional<QList<platform::PasteboardItemData>> readAll(
        const platform::PasteboardReadLimits& limits) override {
        return shared_.readAllAs(limits, process_);
    }
    void offerHeldContents(platform::HeldContentsOffer offer) override {
        shared_.offerHeldContentsAs(std::move(offer), process_);
    }
    std::optional<QByteArray> heldContentsElsewhere(const platform::PasteboardReadLimits& limits) override {
        return shared_.heldContentsElsewhereAs(limits, process_);
    }
    std::optional<QString> primaryText(double timeout) override { return shared_.primaryText(timeout); }

private:
    FakePasteboard& shared_;
    std::int32_t process_;
};

}  // namespace quenmar::test
