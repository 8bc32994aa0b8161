#include "platform/linux/XlibPasteboard.h"

#include "platform/linux/ClipboardKeeper.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QtDebug>

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include "platform/linux/X11Display.h"
#include "platform/linux/X11SelectionServer.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <set>

namespace quenmar::platform {
namespace {

using x11::Bytes;

// How long one answer of another owner may take: a request, or one chunk of an incremental transfer.
constexpr double kAnswerTimeout = 1.0;
// An owner that keeps sending chunks beyond this is not believed.
constexpr qsizetype kLargestAnswer = qsizetype(1) << 30;
// How long a clipboard manager may take to save our contents when we exit.
constexpr double kManagerTimeout = 2.0;
// How long the keeper program may take to take the clipboard over.
constexpr double kKeeperTimeout = 2.0;

const QString kTextPlain = QStringLiteral("text/plain");

QByteArray toQByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

Bytes toBytes(const QByteArray& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// X11 names its own targets in capitals (TARGETS, TIMESTAMP, SAVE_TARGETS, COMPOUND_TEXT, PIXMAP, _NET_...);
// data types are MIME types or dotted names.
bool isProtocolTarget(const QString& name) {
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    });
}

// The pasteboard types behind an owner's targets.
QStringList typesOfTargets(const QStringList& targets) {
    QStringList types;
    for (const QString& target : targets) {
        if (target == QLatin1String("UTF8_STRING") || target == QLatin1String("STRING") ||
            target == QLatin1String("TEXT")) {
            types << pasteboard::StringType;
        } else if (!isProtocolTarget(target)) {
            types << target;
        }
    }
    if (types.contains(kTextPlain) && !types.contains(pasteboard::StringType))
        types << pasteboard::StringType;
    types.removeDuplicates();
    return types;
}

struct Property {
    Atom type = None;
    int format = 0;
    QByteArray bytes;  // 16- and 32-bit items packed at their size
};

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<XlibPasteboard::State*>& livePasteboards() {
    static std::set<XlibPasteboard::State*> live;
    return live;
}

void handOverFromPostRoutine();

}  // namespace

struct XlibPasteboard::State {
    std::recursive_mutex mutex;
    bool opened = false;
    Display* display = nullptr;
    Window window = None;
    Atom clipboard = None, targets = None, incr = None, utf8String = None, text = None, stamp = None,
         manager = None, saveTargets = None;
    std::array<Atom, 4> transferProperties{};
    unsigned nextProperty = 0;
    bool xfixes = false;
    int xfixesEventBase = 0;
    std::unique_ptr<x11::SelectionServer> server;

    std::int64_t count = 0;
    Window lastOwner = None;  // without XFixes: owner changes are seen by polling
    QHash<Atom, QString> atomNames;

    // What the owner offered at the current change count, and whether it stopped answering.
    std::int64_t cachedAt = -1;
    std::optional<QStringList> cachedTargets;
    bool ownerUnresponsive = false;

    // The answer the current read waits for.
    Atom awaitedSelection = None, awaitedTarget = None, awaitedProperty = None;
    std::optional<XSelectionEvent> answer;
    int newValues = 0;
    std::optional<Time> stampTime;

    // What we last put on the clipboard, for the hand-over when this process ends.
    bool lastWritePrivate = false;
    x11::ClipboardContents lastWrite;
    bool handedOver = false;

    QPointer<QSocketNotifier> notifier;
    std::deque<XEvent> deferred;  // requests whose answer needs the provider, for the application's thread
    bool deferredScheduled = false;
    std::weak_ptr<State> self;

    ~State() {
        server.reset();
        if (display) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
            x11::stopToleratingErrors(display);
        }
    }

    bool open() {
        if (opened) return display != nullptr;
        opened = true;
        display = XOpenDisplay(nullptr);
        if (!display) return false;
        x11::tolerateErrors(display);
        const char* names[] = {"CLIPBOARD",
                               "TARGETS",
                               "INCR",
                               "UTF8_STRING",
                               "TEXT",
                               "_QUENMAR_CLIPBOARD_TIME",
                               "CLIPBOARD_MANAGER",
                               "SAVE_TARGETS",
                               "_QUENMAR_CLIPBOARD_0",
                               "_QUENMAR_CLIPBOARD_1",
                               "_QUENMAR_CLIPBOARD_2",
                               "_QUENMAR_CLIPBOARD_3"};
        Atom atoms[std::size(names)];
        XInternAtoms(display, const_cast<char**>(names), int(std::size(names)), False, atoms);
        clipboard = atoms[0];
        targets = atoms[1];
        incr = atoms[2];
        utf8String = atoms[3];
        text = atoms[4];
        stamp = atoms[5];
        manager = atoms[6];
        saveTargets = atoms[7];
        std::copy(atoms + 8, atoms + 12, transferProperties.begin());
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent,
                               InputOnly, CopyFromParent, CWEventMask, &attributes);
        int errorBase = 0;
        if (XFixesQueryExtension(display, &xfixesEventBase, &errorBase)) {
            int major = 5, minor = 0;
            xfixes = XFixesQueryVersion(display, &major, &minor) != 0;
        }
        if (xfixes) {
            XFixesSelectSelectionInput(display, window, clipboard,
                                       XFixesSetSelectionOwnerNotifyMask |
                                           XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
        }
        lastOwner = XGetSelectionOwner(display, clipboard);
        server = std::make_unique<x11::SelectionServer>(display, window, clipboard);
        return true;
    }

    static bool onApplicationThread() {
        QCoreApplication* app = QCoreApplication::instance();
        return !app || QThread::currentThread() == app->thread();
    }

    // Watches the connection from the application's event loop, so that requests are answered while the
    // program waits there. Made on that thread, and gone with the application object.
    void watchConnection() {
        QCoreApplication* app = QCoreApplication::instance();
        if (notifier || handedOver || !display || !app || QThread::currentThread() != app->thread()) return;
        notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, app);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [weak = self] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                state->drain();
            }
        });
    }

    void dispatch(XEvent& event) {
        if (xfixes && event.type == xfixesEventBase + XFixesSelectionNotify) {
            const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            // Our own changes were counted when we made them.
            if (notify.selection == clipboard && notify.owner != window) ++count;
            return;
        }
        if (server->needsProvider(event) && !onApplicationThread()) {
            deferred.push_back(event);
            scheduleDeferred();
            return;
        }
        if (server->handle(event)) {
            if (event.type == SelectionClear && !xfixes) ++count;
            return;
        }
        if (event.type == SelectionNotify && event.xselection.requestor == window) {
            const XSelectionEvent& notify = event.xselection;
            if (notify.selection == awaitedSelection && notify.target == awaitedTarget &&
                (notify.property == None || notify.property == awaitedProperty)) {
                answer = notify;
            }
            return;
        }
        if (event.type == PropertyNotify && event.xproperty.window == window) {
            if (event.xproperty.atom == stamp) stampTime = event.xproperty.time;
            if (event.xproperty.atom == awaitedProperty && event.xproperty.state == PropertyNewValue)
                ++newValues;
        }
    }

    void scheduleDeferred() {
        QCoreApplication* app = QCoreApplication::instance();
        if (deferredScheduled || !app) return;
        deferredScheduled = true;
        QMetaObject::invokeMethod(
            app,
            [weak = self] {
                if (auto state = weak.lock()) {
                    std::lock_guard lock(state->mutex);
                    state->deferredScheduled = false;
                    state->drain();
                }
            },
            Qt::QueuedConnection);
    }

    // Handles everything the server has sent so far.
    void drain() {
        if (!display) return;
        watchConnection();
        if (onApplicationThread()) {
            while (!deferred.empty()) {
                XEvent event = deferred.front();
                deferred.pop_front();
                server->handle(event);
            }
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            dispatch(event);
        }
        server->transferring();
    }

    // Makes sure every event the server sent before now has been handled.
    void sync() {
        if (!display) return;
        XSync(display, False);
        drain();
        if (!xfixes) {
            const Window owner = XGetSelectionOwner(display, clipboard);
            if (owner != lastOwner && owner != window) ++count;
            lastOwner = owner;
        }
    }

    // Handles events until `done` or the timeout.
    template <class Done>
    bool waitFor(Done done, double timeout) {
        const double deadline = x11::monotonicSeconds() + timeout;
        while (true) {
            drain();
            if (done()) return true;
            const double remaining = deadline - x11::monotonicSeconds();
            if (remaining <= 0) return false;
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            ::poll(&p, 1, int(std::ceil(remaining * 1000)));
        }
    }

    std::optional<Time> serverTime() {
        stampTime.reset();
        XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
        waitFor([&] { return stampTime.has_value(); }, kAnswerTimeout);
        return stampTime;
    }

    std::optional<Property> readProperty(Atom property, bool remove) {
        Property p;
        long offset = 0;
        while (true) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, window, property, offset, 256 * 1024, False, AnyPropertyType,
                                   &type, &format, &items, &after, &data) != Success) {
                return std::nullopt;
            }
            if (type == None) {
                if (data) XFree(data);
                return std::nullopt;
            }
            p.type = type;
            p.format = format;
            if (format == 8) {
                p.bytes.append(reinterpret_cast<const char*>(data), qsizetype(items));
            } else if (format == 16) {
                for (unsigned long i = 0; i < items; ++i) {
                    const auto v = std::uint16_t(reinterpret_cast<const short*>(data)[i]);
                    p.bytes.append(reinterpret_cast<const char*>(&v), 2);
                }
            } else if (format == 32) {
                for (unsigned long i = 0; i < items; ++i) {
                    const auto v = std::uint32_t(reinterpret_cast<const long*>(data)[i]);
                    p.bytes.append(reinterpret_cast<const char*>(&v), 4);
                }
            }
            offset += long(items * unsigned(format) / 32);
            if (data) XFree(data);
            if (after == 0 || items == 0) break;
        }
        if (remove) XDeleteProperty(display, window, property);
        return p;
    }

    // Asks the owner of `selection` for `target`; nothing when it refuses, or stops answering (then it is
    // not asked again until the clipboard changes).
    std::optional<Property> convert(Atom selection, Atom target) {
        if (selection == clipboard && ownerUnresponsive && cachedAt == count) return std::nullopt;
        const Atom property = transferProperties[nextProperty++ % transferProperties.size()];
        XDeleteProperty(display, window, property);
        awaitedSelection = selection;
        awaitedTarget = target;
        awaitedProperty = property;
        answer.reset();
        XConvertSelection(display, selection, target, property, window, CurrentTime);
        auto giveUp = [&]() -> std::optional<Property> {
            awaitedProperty = None;
            if (selection == clipboard) {
                if (cachedAt != count) cachedTargets.reset();
                cachedAt = count;
                ownerUnresponsive = true;
            }
            return std::nullopt;
        };
        if (!waitFor([&] { return answer.has_value(); }, kAnswerTimeout)) return giveUp();
        if (answer->property == None) {
            awaitedProperty = None;
            return std::nullopt;
        }
        auto first = readProperty(property, false);
        if (!first || first->type != incr) {
            XDeleteProperty(display, window, property);
            awaitedProperty = None;
            return first;
        }
        // Incremental: each deletion of ours asks for the next chunk; an empty chunk ends the transfer.
        Property whole;
        newValues = 0;
        XDeleteProperty(display, window, property);
        while (true) {
            if (!waitFor([&] { return newValues > 0; }, kAnswerTimeout)) return giveUp();
            newValues = 0;
            auto chunk = readProperty(property, true);
            if (!chunk) continue;  // our own deletion seen late
            if (chunk->bytes.isEmpty()) break;
            if (whole.bytes.size() + chunk->bytes.size() > kLargestAnswer) {
                awaitedProperty = None;
                return std::nullopt;
            }
            whole.type = chunk->type;
            whole.format = chunk->format;
            whole.bytes += chunk->bytes;
        }
        awaitedProperty = None;
        return whole;
    }

    QString atomName(Atom atom) {
        auto found = atomNames.constFind(atom);
        if (found != atomNames.constEnd()) return *found;
        char* name = XGetAtomName(display, atom);
        const QString result = name ? QString::fromUtf8(name) : QString();
        if (name) XFree(name);
        atomNames.insert(atom, result);
        return result;
    }

    // The targets the current owner offers; nothing without an owner or when it did not say.
    std::optional<QStringList> foreignTargets() {
        if (cachedAt == count) return cachedTargets;
        cachedAt = count;
        cachedTargets.reset();
        ownerUnresponsive = false;
        if (XGetSelectionOwner(display, clipboard) == None) return std::nullopt;
        const auto reply = convert(clipboard, targets);
        if (!reply || reply->format != 32) return std::nullopt;
        QList<Atom> atoms;
        for (qsizetype i = 0; i + 4 <= reply->bytes.size(); i += 4) {
            std::uint32_t v = 0;
            std::memcpy(&v, reply->bytes.constData() + i, 4);
            atoms << Atom(v);
        }
        // One round trip for all the names not seen before.
        QList<Atom> unknown;
        for (Atom a : atoms) {
            if (!atomNames.contains(a) && !unknown.contains(a)) unknown << a;
        }
        if (!unknown.isEmpty()) {
            std::vector<char*> names(std::size_t(unknown.size()), nullptr);
            if (XGetAtomNames(display, unknown.data(), int(unknown.size()), names.data())) {
                for (qsizetype i = 0; i < unknown.size(); ++i) {
                    atomNames.insert(unknown[i], QString::fromUtf8(names[std::size_t(i)]));
                    XFree(names[std::size_t(i)]);
                }
            }
        }
        QStringList result;
        for (Atom a : atoms) result << atomName(a);
        cachedTargets = result;
        return cachedTargets;
    }

    std::optional<QByteArray> foreignText() {
        const auto offered = foreignTargets();
        if (ownerUnresponsive && cachedAt == count) return std::nullopt;
        // Most precise first; owners that do not list their targets are asked for the usual ones.
        QStringList candidates = {QStringLiteral("UTF8_STRING"), pasteboard::StringType, kTextPlain,
                                  QStringLiteral("STRING"), QStringLiteral("TEXT")};
        if (offered) {
            candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                            [&](const QString& c) { return !offered->contains(c); }),
                             candidates.end());
        } else {
            candidates = {QStringLiteral("UTF8_STRING"), QStringLiteral("STRING")};
        }
        for (const QString& target : candidates) {
            const auto reply = convert(clipboard, XInternAtom(display, target.toUtf8().constData(), False));
            if (!reply || reply->format != 8) {
                if (ownerUnresponsive && cachedAt == count) return std::nullopt;
                continue;
            }
            if (reply->type == XA_STRING) return QString::fromLatin1(reply->bytes).toUtf8();
            if (reply->type == utf8String || target != QLatin1String("TEXT")) return reply->bytes;
        }
        return std::nullopt;
    }

    std::optional<QByteArray> ownData(const QString& type) {
        // The plain-text type is what a reader of UTF8_STRING gets.
        const std::string target =
            type == pasteboard::StringType ? std::string("UTF8_STRING") : type.toStdString();
        auto bytes = server->dataOfTarget(target);
        if (!bytes) return std::nullopt;
        return toQByteArray(*bytes);
    }

    bool take(x11::ClipboardContents contents, x11::SelectionServer::Provider provider) {
        sync();
        const auto time = serverTime();
        ++count;
        if (!time) return false;
        const bool owned = server->own(*time, std::move(contents), std::move(provider));
        lastOwner = window;
        drain();
        return owned;
    }

    // The protocol that asks a clipboard manager to copy our contents; whether it answered.
    bool saveToManager() {
        if (XGetSelectionOwner(display, manager) == None) return false;
        awaitedSelection = manager;
        awaitedTarget = saveTargets;
        awaitedProperty = None;
        answer.reset();
        XConvertSelection(display, manager, saveTargets, None, window, server->ownedSince());
        return waitFor([&] { return answer.has_value(); }, kManagerTimeout);
    }

    void handOver() {
        if (handedOver || !display) return;
        handedOver = true;
        sync();
        if (!server->owns() || lastWritePrivate || lastWrite.empty()) return;
        if (saveToManager()) return;
        const ClipboardKeeperLaunch keeper = startClipboardKeeper(lastWrite, window);
        if (keeper.done < 0) {
            qWarning().noquote()
                << QStringLiteral("The clipboard's contents end with this program: %1.").arg(keeper.failure);
            return;
        }
        // Serve until the keeper has taken the clipboard (or left it to someone else): it then closes its
        // end of the socket.
        const double deadline = x11::monotonicSeconds() + kKeeperTimeout;
        while (true) {
            drain();
            const double remaining = deadline - x11::monotonicSeconds();
            if (remaining <= 0) break;
            pollfd p[2] = {{keeper.done, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
            ::poll(p, 2, int(std::ceil(remaining * 1000)));
            if (p[0].revents) {
                char byte;
                if (::recv(keeper.done, &byte, 1, MSG_DONTWAIT) <= 0) break;
            }
        }
        ::close(keeper.done);
        sync();
    }
};

namespace {

void handOverFromPostRoutine() {
    // The application object is going away: last chance while its thread still runs.
    std::vector<std::shared_ptr<XlibPasteboard::State>> states;
    {
        std::lock_guard lock(registryMutex());
        for (XlibPasteboard::State* s : livePasteboards()) {
            if (auto shared = s->self.lock()) states.push_back(shared);
        }
    }
    for (const auto& state : states) {
        std::lock_guard lock(state->mutex);
        state->handOver();
    }
}

}  // namespace

XlibPasteboard::XlibPasteboard() : state_(std::make_shared<State>()) {
    state_->self = state_;
    {
        std::lock_guard lock(registryMutex());
        livePasteboards().insert(state_.get());
    }
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(handOverFromPostRoutine); });
}

XlibPasteboard::~XlibPasteboard() {
    {
        std::lock_guard lock(registryMutex());
        livePasteboards().erase(state_.get());
    }
    std::lock_guard lock(state_->mutex);
    state_->handOver();
    if (state_->notifier && state_->notifier->thread() == QThread::currentThread()) delete state_->notifier;
}

void XlibPasteboard::handOver() {
    std::lock_guard lock(state_->mutex);
    state_->handOver();
}

std::int64_t XlibPasteboard::changeCount() {
    std::lock_guard lock(state_->mutex);
    if (state_->open()) state_->sync();
    return state_->count;
}

std::int64_t XlibPasteboard::clearContents() {
    std::lock_guard lock(state_->mutex);
    if (!state_->open()) return ++state_->count;
    state_->lastWrite = {};
    state_->lastWritePrivate = false;
    state_->take({}, {});
    return state_->count;
}

QList<QStringList> XlibPasteboard::itemTypes() {
    std::lock_guard lock(state_->mutex);
    if (!state_->open()) return {};
    state_->sync();
    QStringList targets;
    if (state_->server->owns()) {
        for (const std::string& t : state_->server->targetNames()) targets << QString::fromStdString(t);
    } else if (const auto offered = state_->foreignTargets()) {
        targets = *offered;
    }
    const QStringList types = typesOfTargets(targets);
    if (types.isEmpty()) return {};
    return {types};
}

std::optional<QByteArray> XlibPasteboard::data(int item, const QString& type) {
    std::lock_guard lock(state_->mutex);
    if (item != 0 || !state_->open()) return std::nullopt;
    state_->sync();
    std::optional<QByteArray> result;
    if (state_->server->owns()) {
        result = state_->ownData(type);
        if (!result && type == pasteboard::StringType) result = state_->ownData(kTextPlain);
    } else if (type == pasteboard::StringType) {
        result = state_->foreignText();
    } else {
        const auto reply = state_->convert(state_->clipboard,
                                           XInternAtom(state_->display, type.toUtf8().constData(), False));
        if (reply) result = reply->bytes;
    }
    state_->drain();
    return result;
}

bool XlibPasteboard::writeItems(const QList<PasteboardItem>& items) {
    if (items.isEmpty()) return true;
    // The X11 clipboard holds one item; further items join the first one's types.
    PasteboardItem merged = items.first();
    for (qsizetype i = 1; i < items.size(); ++i) {
        for (const auto& entry : items[i].data) {
            const bool known = std::any_of(merged.data.cbegin(), merged.data.cend(),
                                           [&](const auto& e) { return e.first == entry.first; });
            if (!known && !merged.promisedTypes.contains(entry.first)) merged.data << entry;
        }
    }
    x11::ClipboardContents contents;
    for (const auto& [type, bytes] : merged.data)
        contents.data.emplace_back(type.toStdString(), toBytes(bytes));
    for (const QString& type : merged.promisedTypes) contents.promised.push_back(type.toStdString());
    x11::SelectionServer::Provider provider;
    if (merged.provider) {
        provider = [p = merged.provider](const std::string& type) {
            return toBytes(p(QString::fromStdString(type)));
        };
    }

    std::lock_guard lock(state_->mutex);
    if (!state_->open()) return false;
    // Promised, concealed and transient contents are not handed on when this program ends.
    state_->lastWritePrivate =
        !merged.promisedTypes.isEmpty() ||
        std::any_of(merged.data.cbegin(), merged.data.cend(), [](const auto& e) {
            return e.first == pasteboard::ConcealedType || e.first == pasteboard::TransientType;
        });
    state_->lastWrite = {};
    if (!state_->lastWritePrivate) state_->lastWrite.data = contents.data;
    return state_->take(std::move(contents), std::move(provider));
}

std::optional<QString> XlibPasteboard::string() {
    auto bytes = data(0, pasteboard::StringType);
    if (!bytes) return std::nullopt;
    return QString::fromUtf8(*bytes);
}

}  // namespace quenmar::platform
