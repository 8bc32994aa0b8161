/*
 * Reads and writes the clipboard through Qt and arranges for the last contents written to outlive
 * the process. Public calls that touch Qt's clipboard go through onGuiThread, which blocks a
 * caller on another thread until the work is done. A write first records its contents in the
 * shared State, then gives Qt an ItemMimeData that answers readers. Qt's change signal advances
 * the change count and clears the ownership flag when another program takes over. At exit,
 * handOverAtExit uses that record to decide whether there is anything to pass on.
 */
#include "platform/linux/QtPasteboard.h"

#include "platform/linux/ClipboardKeeper.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace quenmar::platform {
namespace {

const QString kTextPlain = QStringLiteral("text/plain");

// One item offered on the clipboard: data given now, and types whose data the provider produces when a
// reader first asks (the answer is kept for later readers).
class ItemMimeData final : public QMimeData {
public:
    explicit ItemMimeData(const PasteboardItem& item) : item_(item) {
        // Data given now is stored at once; promised types enter offered_ when retrieveData first
        // produces them. order_ lists both, so a reader sees a promised type before its bytes
        // exist.
        for (const auto& [type, bytes] : item_.data) offered_.insert(type, bytes);
        const bool concealed = offered_.contains(pasteboard::ConcealedType) ||
                               item_.promisedTypes.contains(pasteboard::ConcealedType);
        if (concealed && !offered_.contains(kPasswordManagerHintType)) {
            offered_.insert(kPasswordManagerHintType, QByteArrayLiteral("secret"));
        }
        for (const auto& [type, bytes] : item_.data) order_ << type;
        order_ << item_.promisedTypes;
        if (concealed) order_ << kPasswordManagerHintType;
        // X11 readers ask for "text/plain" (and its string atoms) far more often than for the charset form.
        if (order_.contains(pasteboard::StringType) && !order_.contains(kTextPlain)) order_ << kTextPlain;
        // The hint, or a type both given and promised, may have been appended twice; the first
        // position is kept.
        order_.removeDuplicates();
    }

    QStringList formats() const override { return order_; }
    bool hasFormat(const QString& type) const override { return order_.contains(type); }

protected:
    QVariant retrieveData(const QString& requested, QMetaType) const override {
        QString type = requested;
        // The constructor may have listed plain text without bytes behind it. Such a request is
        // answered with the StringType data, whether given or promised.
        if (type == kTextPlain && !offered_.contains(kTextPlain) && !item_.promisedTypes.contains(kTextPlain)) {
            type = pasteboard::StringType;
        }
        auto found = offered_.constFind(type);
        if (found != offered_.constEnd()) return *found;
        if (item_.promisedTypes.contains(type) && item_.provider) {
            const QByteArray bytes = item_.provider(type);
            // An empty answer is kept too, so the provider is not asked again for that type. The
            // cache is mutable because Qt calls this method on a const object.
            offered_.insert(type, bytes);
            return bytes;
        }
        return {};
    }

private:
    PasteboardItem item_;
    QStringList order_;
    mutable QHash<QString, QByteArray> offered_;
};

// Runs `work` on the GUI thread, where Qt's clipboard lives.
template <class F>
void onGuiThread(F&& work) {
    // A blocking queued call to the current thread would deadlock, so the work runs directly
    // there. It also runs directly when there is no GUI application, which is why the callers'
    // lambdas test qGuiApp themselves.
    if (!qGuiApp || QThread::currentThread() == qGuiApp->thread()) {
        work();
        return;
    }
    // Blocking matters for lifetime as well: the callers' lambdas write to their local variables
    // by reference.
    QMetaObject::invokeMethod(qGuiApp, std::forward<F>(work), Qt::BlockingQueuedConnection);
}

}  // namespace

struct QtPasteboard::State {
    // Atomic so that changeCount can read it from any thread without taking the mutex.
    std::atomic<std::int64_t> count{0};
    QMetaObject::Connection changed;
    std::mutex mutex;
    // What we last put on the clipboard, for handing it over when this process exits while owning it.
    bool owner = false;
    bool lastWritePrivate = false;
    QList<QPair<QString, QByteArray>> lastWrite;
    bool handedOver = false;
    unsigned long ownerWindow = 0;  // Qt's window that owns the clipboard after our last write
};

namespace {

std::weak_ptr<QtPasteboard::State>& exitingPasteboard() {
    // Weak, so a destroyed pasteboard leaves nothing to hand over. A later pasteboard replaces an
    // earlier one here.
    static std::weak_ptr<QtPasteboard::State> state;
    return state;
}

// Keeps the user's contents alive after this process exits (see ClipboardKeeper.h). Runs when the
// application object is destroyed, or at exit when the process ends without destroying it.
void handOverAtExit(bool applicationAlive) {
    auto state = exitingPasteboard().lock();
    if (!state) return;
    QList<QPair<QString, QByteArray>> contents;
    unsigned long ownerWindow = 0;
    {
        std::lock_guard lock(state->mutex);
        // Both exit hooks may reach this point; the flag, tested and set under the lock, lets one
        // of them through. Private contents are never passed on, and a cleared clipboard has an
        // empty lastWrite.
        if (state->handedOver || !state->owner || state->lastWritePrivate || state->lastWrite.isEmpty()) return;
        state->handedOver = true;
        // Copied so that the lock is free again before the hand-over, which needs no further
        // access to the state.
        contents = state->lastWrite;
        ownerWindow = state->ownerWindow;
    }
    if (!ownerWindow) return;
    if (applicationAlive) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // While the application lives Qt can still say who owns the clipboard, so contents that
        // another program has since replaced are not brought back.
        if (!clipboard || !clipboard->ownsClipboard()) return;
        keepClipboardAfterExit(contents, ownerWindow, true);
        return;
    }
    // Qt's clipboard window is closing; a clipboard manager, where one runs, was handed the contents.
    if (clipboardManagerRuns()) return;
    keepClipboardAfterExit(contents, ownerWindow, false);
}

void handOverFromPostRoutine() { handOverAtExit(false); }
void handOverFromAtExit() {
    // With the application object gone, the post routine has had its turn and Qt's clipboard can
    // no longer be used.
    if (qGuiApp) handOverAtExit(true);
}

}  // namespace

QtPasteboard::QtPasteboard() : state_(std::make_shared<State>()) {
    if (!qGuiApp) return;
    std::weak_ptr<State> weak = state_;
    onGuiThread([this, weak] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The slot holds a weak pointer, so the connection does not keep the state alive and a
        // late signal finds nothing to change.
        state_->changed = QObject::connect(clipboard, &QClipboard::dataChanged, [weak, clipboard] {
            auto state = weak.lock();
            if (!state) return;
            // Our own writes raise this signal too, so they are counted here and not in writeItems
            // or clearContents.
            state->count.fetch_add(1);
            if (!clipboard->ownsClipboard()) {
                std::lock_guard lock(state->mutex);
                state->owner = false;
            }
        });
    });
    exitingPasteboard() = state_;
    static std::once_flag registered;
    // The hooks belong to the process, not to one pasteboard, and find the current one through
    // exitingPasteboard. Registering them for each instance would only repeat the calls.
    std::call_once(registered, [] {
        qAddPostRoutine(handOverFromPostRoutine);
        std::atexit(handOverFromAtExit);
    });
}

QtPasteboard::~QtPasteboard() { QObject::disconnect(state_->changed); }

std::int64_t QtPasteboard::changeCount() { return state_->count.load(); }

std::int64_t QtPasteboard::clearContents() {
    onGuiThread([this] {
        if (!qGuiApp) {
            // Without a GUI application no signal will come, so the clear is counted by hand.
            state_->count.fetch_add(1);
            return;
        }
        {
            // The lock must end before setMimeData: Qt may emit dataChanged from within that call,
            // and the slot can take this same mutex, which is not recursive.
            std::lock_guard lock(state_->mutex);
            state_->owner = true;
            state_->lastWritePrivate = false;
            state_->lastWrite.clear();
        }
        QGuiApplication::clipboard()->setMimeData(new QMimeData, QClipboard::Clipboard);
    });
    return state_->count.load();
}

QList<QStringList> QtPasteboard::itemTypes() {
    QList<QStringList> items;
    onGuiThread([&] {
        if (!qGuiApp) return;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data) return;
        QStringList types = data->formats();
        // Selection-protocol targets that some owners list beside their data types.
        for (const char* protocol : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE"}) {
            types.removeAll(QLatin1String(protocol));
        }
        if (types.isEmpty()) return;
        // Text offered only in its plain form is also listed as StringType; data() makes the same
        // substitution, so a type listed here can be read.
        if (types.contains(kTextPlain) && !types.contains(pasteboard::StringType)) types << pasteboard::StringType;
        items << types;
    });
    return items;
}

std::optional<QByteArray> QtPasteboard::data(int item, const QString& type) {
    std::optional<QByteArray> result;
    // The clipboard is reported as one item, so any other index has no data. An absent result
    // differs from an empty one, which means the type is offered but holds no bytes.
    if (item != 0) return result;
    onGuiThread([&] {
        if (!qGuiApp) return;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data) return;
        if (data->hasFormat(type)) {
            result = data->data(type);
        } else if (type == pasteboard::StringType && data->hasFormat(kTextPlain)) {
            result = data->data(kTextPlain);
        }
    });
    return result;
}

bool QtPasteboard::writeItems(const QList<PasteboardItem>& items) {
    // Nothing to write counts as success and leaves the present contents alone.
    if (items.isEmpty()) return true;
    bool written = false;
    onGuiThread([&] {
        if (!qGuiApp) return;
        // The X11 clipboard holds one item; further items join the first one's types.
        PasteboardItem merged = items.first();
        // The earliest item offering a type wins. Items {A: 1} and {A: 2, B: 3} merge into {A: 1,
        // B: 3}; data for a type the first item promises is skipped as well.
        for (qsizetype i = 1; i < items.size(); ++i) {
            for (const auto& entry : items[i].data) {
                const bool known = std::any_of(merged.data.cbegin(), merged.data.cend(),
                                               [&](const auto& e) { return e.first == entry.first; });
                if (!known && !merged.promisedTypes.contains(entry.first)) merged.data << entry;
            }
        }
        {
            std::lock_guard lock(state_->mutex);
            state_->owner = true;
            // Promised types count as private here because lastWrite holds only bytes given now,
            // so a hand-over from it would be incomplete.
            state_->lastWritePrivate = !merged.promisedTypes.isEmpty() ||
                                       std::any_of(merged.data.cbegin(), merged.data.cend(), [](const auto& e) {
                                           return e.first == pasteboard::ConcealedType ||
                                                  e.first == pasteboard::TransientType;
                                       });
            state_->lastWrite = merged.data;
        }
        QGuiApplication::clipboard()->setMimeData(new ItemMimeData(merged), QClipboard::Clipboard);
        written = true;
        if (!state_->lastWritePrivate) {
            // Asked after setMimeData, since before it the owner may still be another program's
            // window. A private write needs no window, as it is never handed over.
            const unsigned long window = clipboardOwner();
            std::lock_guard lock(state_->mutex);
            state_->ownerWindow = window;
        }
    });
    return written;
}

std::optional<QString> QtPasteboard::string() {
    std::optional<QString> result;
    onGuiThread([&] {
        if (!qGuiApp) return;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data) return;
        // When StringType comes without the plain form, its bytes are decoded here as UTF-8;
        // otherwise Qt picks the text. No text at all gives an absent result, not an empty string.
        if (data->hasFormat(pasteboard::StringType) && !data->hasFormat(kTextPlain)) {
            result = QString::fromUtf8(data->data(pasteboard::StringType));
        } else if (data->hasText()) {
            result = data->text();
        }
    });
    return result;
}

}  // namespace quenmar::platform
