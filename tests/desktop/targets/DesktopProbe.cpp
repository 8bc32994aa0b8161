// A second process for the desktop tests: reads the session's input counters or the clipboard through the
// real backends, or leaves contents on the clipboard and exits.
//   quenmar_desktop_probe counters          prints the four input counters on one line
//   quenmar_desktop_probe clipboard         prints the clipboard's types, one per line, then "text=" + text
//   quenmar_desktop_probe own-clipboard T   puts T on the clipboard, then exits (holding its standard
//                                           output under a high descriptor number too, as a long-running
//                                           program may hold descriptors, which a keeper must not keep)
//   quenmar_desktop_probe staged-at-the-end R P S [concealed]
//                                           stages R as a rewrite is staged (markers, text made on demand,
//                                           P as the held contents), leaves P (concealed: with the marker)
//                                           to come back S seconds later, hands the clipboard over, prints
//                                           "text=" + the clipboard's text then, and exits
//   quenmar_desktop_probe clipboard-asked-early
//                                           asks for the clipboard's text as a busy program does, stamped
//                                           with a time long before its owner took it; prints "text=" + the
//                                           text, or exits 2 where the owner refused
#include "platform/Desktop.h"
#include "platform/linux/LinuxDesktop.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTextStream>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>

namespace {

// The clipboard's UTF-8 text asked for with the server time 1: nothing when refused or not answered in 5 s.
std::optional<QByteArray> clipboardAskedEarly() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return std::nullopt;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom property = XInternAtom(d, "QUENMAR_PROBE_EARLY", False);
    XConvertSelection(d, clipboard, utf8, property, w, 1);
    XFlush(d);
    std::optional<QByteArray> text;
    for (int waited = 0; waited < 5000;) {
        XEvent event;
        if (XCheckTypedWindowEvent(d, w, SelectionNotify, &event)) {
            if (event.xselection.property != None) {
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                                       &count, &after, &data) == Success &&
                    data) {
                    text = QByteArray(reinterpret_cast<const char*>(data), int(count));
                    XFree(data);
                }
            }
            break;
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, 100);
        waited += 100;
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const quenmar::platform::Desktop desktop = quenmar::platform::systemDesktop();
    QTextStream out(stdout);
    const QString mode = args.value(1);
    if (mode == QLatin1String("clipboard-asked-early")) {
        const std::optional<QByteArray> text = clipboardAskedEarly();
        if (!text) return 2;
        out << "text=" << QString::fromUtf8(*text) << '\n';
        return 0;
    }
    if (mode == QLatin1String("counters")) {
        using quenmar::platform::InputEventType;
        auto* c = desktop.inputCounters;
        out << c->counter(InputEventType::keyDown) << ' ' << c->counter(InputEventType::leftMouseDown) << ' '
            << c->counter(InputEventType::rightMouseDown) << ' ' << c->counter(InputEventType::otherMouseDown)
            << '\n';
        return 0;
    }
    if (mode == QLatin1String("clipboard")) {
        const auto items = desktop.pasteboard->itemTypes();
        for (const QStringList& types : items) {
            for (const QString& t : types) out << t << '\n';
        }
        out << "text=" << desktop.pasteboard->string().value_or(QString()) << '\n';
        return 0;
    }
    if (mode == QLatin1String("own-clipboard")) {
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_max > 5000) {
            files.rlim_cur = files.rlim_max;
            if (setrlimit(RLIMIT_NOFILE, &files) == 0) dup2(STDOUT_FILENO, 5000);
        }
        desktop.pasteboard->clearContents();
        quenmar::platform::PasteboardItem item;
        item.data = {{quenmar::platform::pasteboard::StringType, args.value(2).toUtf8()}};
        return desktop.pasteboard->writeItems({item}) ? 0 : 1;
    }
    if (mode == QLatin1String("staged-at-the-end")) {
        namespace pasteboard = quenmar::platform::pasteboard;
        const QByteArray rewrite = args.value(2).toUtf8(), person = args.value(3).toUtf8();
        quenmar::platform::PasteboardItem item;
        item.data = {
            {pasteboard::ConcealedType, {}}, {pasteboard::TransientType, {}}, {pasteboard::StagedType, {}}};
        item.promisedTypes = {pasteboard::StringType};
        item.provider = [rewrite](const QString&) { return rewrite; };
        const std::int64_t staged = desktop.pasteboard->clearContents();
        if (!desktop.pasteboard->writeItems({item})) return 1;
        quenmar::platform::PasteboardItemData persons;
        if (!person.isEmpty()) persons.append({pasteboard::StringType, person});
        if (args.value(5) == QLatin1String("concealed")) persons.append({pasteboard::ConcealedType, {}});
        desktop.pasteboard->keepAfterEnd({{persons}, args.value(4).toDouble(), 0, staged});
        quenmar::platform::handClipboardOver();
        out << "text=" << desktop.pasteboard->string().value_or(QString()) << '\n';
        return 0;
    }
    return 2;
}
