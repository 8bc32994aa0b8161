/* Another application's clipboard that misbehaves, for the desktop tests. Plain Xlib:
 *   quenmar_hostile_clipboard [--delay SECONDS] [--types N] [--size BYTES] [--bogus N] [--silent]
 *                             [--incr BYTES [--piece-delay SECONDS]] [--primary]
 *                             [--text TEXT | --text-bytes BYTES] [--on-key]
 * owns the CLIPBOARD (with --primary the primary selection) with the text "the hostile owner's text"
 * (UTF8_STRING and text/plain;charset=utf-8), N more types "application/x-quenmar-test-K" of BYTES bytes
 * each, and N atoms among its targets that the X server never made; it waits SECONDS before each answer, or
 * with --silent never answers. Each data type is sent in one property, or with --incr through the
 * incremental protocol in pieces of BYTES, waiting --piece-delay SECONDS before each piece. --text offers
 * TEXT instead, --text-bytes a text of that many bytes (numbered lines). Prints "ready" once it owns the
 * selection and "lost" when someone else takes it, and runs until it is stopped.
 * With --on-key it is a program a person copies in: it shows a window titled "Copies on key" and owns
 * nothing until Ctrl+C is pressed in it; then it takes the selection at the key's time and prints "copied",
 * each time the key comes. "ready" is printed once the window is shown. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const char* text = "the hostile owner's text";
/* Far above the atoms any X server makes in a test session, below the protocol's limit of 2^29. */
static const long kFirstBogusAtom = 0x10000000;

/* The incremental transfers under way: each reader's property and what is left to send it. */
struct Transfer {
    Window requestor;
    Atom property, type;
    unsigned char* data;
    long size, sent;
};
static struct Transfer transfers[16];

static int ignore_errors(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0;
}

static void pause_for(double seconds) {
    if (seconds <= 0) return;
    struct timespec t = {(time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9)};
    while (nanosleep(&t, &t) != 0) {
    }
}

/* `bytes` of numbered lines: a large copy that is nobody else's. */
static char* numbered_lines(long bytes) {
    char* all = malloc((size_t)bytes + 1);
    long at = 0;
    for (long line = 1; at < bytes; ++line) {
        char piece[64];
        const int n = snprintf(piece, sizeof piece, "line %07ld of the person's large copy\n", line);
        const long take = bytes - at < n ? bytes - at : n;
        memcpy(all + at, piece, (size_t)take);
        at += take;
    }
    all[bytes] = 0;
    return all;
}

/* The window a person copies in (--on-key): named, with its process, shown. */
static Window shown_window(Display* display) {
    XSetWindowAttributes attributes = {0};
    attributes.event_mask = PropertyChangeMask | KeyPressMask | StructureNotifyMask;
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), 40, 40, 320, 120, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWEventMask, &attributes);
    static const char title[] = "Copies on key";
    XStoreName(display, window, title);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    (const unsigned char*)title, (int)strlen(title));
    XClassHint hint = {(char*)"copies-on-key", (char*)"CopiesOnKey"};
    XSetClassHint(display, window, &hint);
    const long pid = (long)getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, (const unsigned char*)&pid, 1);
    XWMHints hints = {0};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    XMapWindow(display, window);
    XEvent event;
    do XNextEvent(display, &event);
    while (event.type != MapNotify);
    return window;
}

int main(int argc, char** argv) {
    double delay = 0;
    double pieceDelay = 0;
    long types = 0, size = 0, bogus = 0, piece = 0;
    int silent = 0, primary = 0, onKey = 0;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--silent"))
            silent = 1;
        else if (!strcmp(argv[i], "--on-key"))
            onKey = 1;
        else if (i + 1 < argc && !strcmp(argv[i], "--text"))
            text = argv[++i];
        else if (i + 1 < argc && !strcmp(argv[i], "--text-bytes"))
            text = numbered_lines(atol(argv[++i]));
        else if (!strcmp(argv[i], "--primary"))
            primary = 1;
        else if (i + 1 < argc && !strcmp(argv[i], "--delay"))
            delay = atof(argv[++i]);
        else if (i + 1 < argc && !strcmp(argv[i], "--types"))
            types = atol(argv[++i]);
        else if (i + 1 < argc && !strcmp(argv[i], "--size"))
            size = atol(argv[++i]);
        else if (i + 1 < argc && !strcmp(argv[i], "--bogus"))
            bogus = atol(argv[++i]);
        else if (i + 1 < argc && !strcmp(argv[i], "--incr"))
            piece = atol(argv[++i]);
        else if (i + 1 < argc && !strcmp(argv[i], "--piece-delay"))
            pieceDelay = atof(argv[++i]);
    }

    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    /* Readers that gave up and went away leave windows that no longer exist. */
    XSetErrorHandler(ignore_errors);
    const Atom selection = primary ? XA_PRIMARY : XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom plain = XInternAtom(display, "text/plain;charset=utf-8", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    Atom* typeAtoms = calloc((size_t)(types > 0 ? types : 1), sizeof(Atom));
    for (long k = 0; k < types; ++k) {
        char name[64];
        snprintf(name, sizeof name, "application/x-quenmar-test-%ld", k);
        typeAtoms[k] = XInternAtom(display, name, False);
    }

    XEvent event;
    Window window;
    if (onKey) {
        window = shown_window(display);
    } else {
        XSetWindowAttributes attributes = {0};
        attributes.event_mask = PropertyChangeMask;
        window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent,
                               InputOnly, CopyFromParent, CWEventMask, &attributes);
        /* Ownership needs a real server time: the time of a property change of our own. */
        XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, NULL, 0);
        do XNextEvent(display, &event);
        while (event.type != PropertyNotify);
        XSetSelectionOwner(display, selection, window, event.xproperty.time);
        if (XGetSelectionOwner(display, selection) != window) return 1;
    }
    printf("ready\n");
    fflush(stdout);

    const long listed = 3 + types + bogus;
    long* list = malloc((size_t)listed * sizeof(long));
    list[0] = (long)targets;
    list[1] = (long)utf8;
    list[2] = (long)plain;
    for (long k = 0; k < types; ++k) list[3 + k] = (long)typeAtoms[k];
    for (long k = 0; k < bogus; ++k) list[3 + types + k] = kFirstBogusAtom + k;

    for (;;) {
        XNextEvent(display, &event);
        if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
            /* The reader took a piece: the next one, or an empty one at the end. */
            for (size_t t = 0; t < sizeof transfers / sizeof transfers[0]; ++t) {
                struct Transfer* x = &transfers[t];
                if (!x->data || x->requestor != event.xproperty.window || x->property != event.xproperty.atom)
                    continue;
                pause_for(pieceDelay);
                const long n = x->size - x->sent < piece ? x->size - x->sent : piece;
                XChangeProperty(display, x->requestor, x->property, x->type, 8, PropModeReplace,
                                x->data + x->sent, (int)n);
                XFlush(display);
                x->sent += n;
                if (n == 0) {
                    XSelectInput(display, x->requestor, NoEventMask);
                    free(x->data);
                    x->data = NULL;
                }
            }
            continue;
        }
        if (event.type == KeyPress && onKey) {
            /* A person's Ctrl+C in the window: a copy, made at the key's time. */
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if ((event.xkey.state & ControlMask) && (key == XK_c || key == XK_C)) {
                XSetSelectionOwner(display, selection, window, event.xkey.time);
                if (XGetSelectionOwner(display, selection) == window) {
                    printf("copied\n");
                    fflush(stdout);
                }
            }
            continue;
        }
        if (event.type == SelectionClear) {
            printf("lost\n");
            fflush(stdout);
            continue;
        }
        if (event.type != SelectionRequest || silent) continue;
        pause_for(delay);
        const XSelectionRequestEvent* request = &event.xselectionrequest;
        const Atom property = request->property != None ? request->property : request->target;
        XEvent reply = {0};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request->requestor;
        reply.xselection.selection = request->selection;
        reply.xselection.target = request->target;
        reply.xselection.time = request->time;
        reply.xselection.property = property;
        if (request->target == targets) {
            XChangeProperty(display, request->requestor, property, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char*)list, (int)listed);
        } else {
            unsigned char* data = NULL;
            long length = 0;
            if (request->target == utf8 || request->target == plain) {
                length = (long)strlen(text);
                data = malloc((size_t)length);
                memcpy(data, text, (size_t)length);
            } else {
                long k = 0;
                while (k < types && typeAtoms[k] != request->target) ++k;
                if (k < types) {
                    length = size;
                    data = malloc((size_t)(size > 0 ? size : 1));
                    memset(data, 'a' + (int)(k % 26), (size_t)(size > 0 ? size : 1));
                }
            }
            struct Transfer* freeSlot = NULL;
            for (size_t t = 0; t < sizeof transfers / sizeof transfers[0] && !freeSlot; ++t) {
                if (!transfers[t].data) freeSlot = &transfers[t];
            }
            if (!data) {
                reply.xselection.property = None;
            } else if (piece > 0 && freeSlot) {
                /* The size first; each deletion of the reader's asks for the next piece. */
                const long announced = length;
                XSelectInput(display, request->requestor, PropertyChangeMask);
                XChangeProperty(display, request->requestor, property, incr, 32, PropModeReplace,
                                (const unsigned char*)&announced, 1);
                const struct Transfer transfer = {
                    request->requestor, property, request->target, data, length, 0};
                *freeSlot = transfer;
                data = NULL;
            } else {
                XChangeProperty(display, request->requestor, property, request->target, 8, PropModeReplace,
                                data, (int)length);
            }
            free(data);
        }
        XSendEvent(display, request->requestor, False, NoEventMask, &reply);
        XFlush(display);
    }
}
