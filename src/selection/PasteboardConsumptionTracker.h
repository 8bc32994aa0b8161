#pragma once

// The data provider of one staged replacement: hands the text to every reader and lets the restore that
// follows a paste wait until the target has taken it. It also keeps who read the text: a clipboard manager
// or any other program may read it too, and only the target's own read says the target took the paste.

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class QThreadPool;

namespace quenmar {

class KeyboardClipboardFallback;

class PasteboardConsumptionTracker : public std::enable_shared_from_this<PasteboardConsumptionTracker> {
public:
    // The longest a paste keeps the clipboard while it is looked for in the target's text: a bound should
    // the check never say it is over (it says so well before).
    static constexpr double kLongestCheck = 12.0;

    const QByteArray& data() const { return data_; }

    // The pasteboard's request for the promised bytes: the staged text for the string type (and the
    // tracker then counts as consumed); nothing for any other type.
    QByteArray provideData(const QString& type);
    // Whether the text was taken: by the process it was staged for, when it was staged for one (another
    // program reading it first, a clipboard manager, must not end the wait for the target).
    bool isConsumed() const;
    // Another program read the text: its process by each number it has in nested process namespaces (a
    // sandboxed target names its window by its innermost), or none when the desktop could not tell who read.
    void noteRead(const QString& type, const QList<std::int32_t>& readerProcesses);
    // Whether `process` read the text (by any of its numbers). A reader the desktop could not name (a
    // one-shot reader whose connection was gone when asked) is nobody's: it is not the target's read.
    bool readBy(std::int32_t process) const;
    // The paste is being looked for in the target's text: only checked() frees the clipboard then, once the
    // paste was seen or the looking is over. Neither a read (a program may read the clipboard when it
    // changes, and paste only later, busy, from what is there by that time) nor the grace time (a busy
    // program may read it first after that, and must not paste the person's old clipboard) does.
    void holdUntilChecked();
    // The looking is over. Without the target's read, the clipboard keeps the text for it until it reads
    // it, or kLongestCheck after the paste: a busy program may handle the paste keys later still, and must
    // paste the rewrite, not the person's clipboard. A target's read that came after the check decided and
    // before this is told at once as taken late.
    void checked(bool awaitTarget = false);
    // Told once, after a check that ended without the target's read: true when the target read the text
    // afterwards, false when the bound passed first (the person's clipboard then comes back). Called at
    // once when that is known already, else on the thread that learns it.
    void whenLateOutcome(std::function<void(bool taken)> handler);
    // The restore ran, or was given up: a target that has not read the text by now never gets it.
    void released();
    // Ends the wait before the restore now, whatever the check: the restore's owner is going away.
    void stopWaiting();

    // The one rule of the wait before the restore, for the real wait and for the fakes of tests: whether the
    // restore may run `elapsed` seconds after the paste (the minimum wait aside). Checked: once the check is
    // over (and the target read the text, where the check waits for it); else once the text was taken or
    // `graceWait` has passed; at most kLongestCheck either way.
    bool restoreDue(double elapsed, double graceWait) const;

    // On a background thread of `pool` (the global pool when none): waits until restoreDue, then, if less
    // than `minimumWait` seconds have passed, for the rest; then runs `then` on the main thread through its
    // event loop (inline when the process has no application object). Real time: this is the wait for
    // another process.
    void whenReleasable(double minimumWait, double graceWait, std::function<void()> then,
                        QThreadPool* pool = nullptr);

private:
    friend class KeyboardClipboardFallback;
    struct Token {};

public:
    // Only the fallback's stagePrivately creates trackers. `readerNumbers` are the reader's numbers in its
    // process namespaces, outermost first, where the desktop can tell them.
    PasteboardConsumptionTracker(Token, QByteArray data, std::optional<std::int32_t> reader = std::nullopt,
                                 QList<std::int32_t> readerNumbers = {})
        : data_(std::move(data)), reader_(reader), readerNumbers_(std::move(readerNumbers)) {}

    // Whether a process the desktop told by its numbers (outermost first; none when it could not tell) is
    // `target`, the process the workspace knows by that number, whose numbers are `targetNumbers` (empty when
    // unknown). Compared in one namespace, this process's: another sandbox's process may have the target's
    // number in its own. Only where the target's numbers are unknown does a match in the innermost count.
    static bool isProcess(const QList<std::int32_t>& process, std::int32_t target,
                          const QList<std::int32_t>& targetNumbers);

private:
    bool dueLocked(double elapsed, double graceWait) const;  // with mutex_ held
    void tellLateOutcome(bool taken);

    QByteArray data_;
    std::optional<std::int32_t> reader_;  // the process the text is staged for
    QList<std::int32_t> readerNumbers_;
    bool readerRead_ = false;
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    bool consumed_ = false;
    bool checking_ = false;
    bool checked_ = false;
    bool stopped_ = false;
    bool awaitingTarget_ = false;
    std::optional<bool> lateOutcome_;  // known once the check ended without the target's read
    std::function<void(bool)> lateHandler_;
    std::set<std::int32_t> readers_;
};

}  // namespace quenmar
