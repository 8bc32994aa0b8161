#pragma once

// The data provider of one staged item: hands the text to every reader and keeps who read it. A clipboard
// manager or any other program may read it too: only the target's own read is the target's, and even that
// is a read, not a paste (programs read the clipboard whenever its owner changes). The hold that owns the
// staged item (ClipboardHold) decides what a read means.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace quenmar {

class KeyboardClipboardFallback;

class PasteboardConsumptionTracker {
public:
    const QByteArray& data() const { return data_; }

    // The pasteboard's request for the promised bytes: the staged text for the string type (and the
    // tracker then counts as consumed); nothing for any other type.
    QByteArray provideData(const QString& type);
    // Whether the text was taken: by the process it was staged for, when it was staged for one (another
    // program reading it first, a clipboard manager, does not count).
    bool isConsumed() const;
    // Another program read the text: its process by each number it has in nested process namespaces (a
    // sandboxed target names its window by its innermost), or none when the desktop could not tell who read.
    void noteRead(const QString& type, const QList<std::int32_t>& readerProcesses);
    // Whether `process` read the text (by any of its numbers). A reader the desktop could not name (a
    // one-shot reader whose connection was gone when asked) is nobody's: it is not the target's read.
    bool readBy(std::int32_t process) const;
    // Called (on the reading thread) whenever the tracker comes to count as consumed.
    void whenConsumed(std::function<void()> notice);

    // Whether a process the desktop told by its numbers (outermost first; none when it could not tell) is
    // `target`, the process the workspace knows by that number, whose numbers are `targetNumbers` (empty when
    // unknown). Compared in one namespace, this process's: another sandbox's process may have the target's
    // number in its own. Only where the target's numbers are unknown does a match in the innermost count.
    static bool isProcess(const QList<std::int32_t>& process, std::int32_t target,
                          const QList<std::int32_t>& targetNumbers);

private:
    friend class KeyboardClipboardFallback;
    struct Token {};

public:
    // Only the fallback's stagePrivately creates trackers. `readerNumbers` are the reader's numbers in its
    // process namespaces, outermost first, where the desktop can tell them.
    PasteboardConsumptionTracker(Token, QByteArray data, std::optional<std::int32_t> reader = std::nullopt,
                                 QList<std::int32_t> readerNumbers = {})
        : data_(std::move(data)), reader_(reader), readerNumbers_(std::move(readerNumbers)) {}

private:
    void consumedNow();

    QByteArray data_;
    std::optional<std::int32_t> reader_;  // the process the text is staged for
    QList<std::int32_t> readerNumbers_;
    mutable std::mutex mutex_;
    bool readerRead_ = false;
    bool consumed_ = false;
    std::set<std::int32_t> readers_;
    std::function<void()> notice_;
};

}  // namespace quenmar
