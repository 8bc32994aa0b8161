/* Another application's clipboard that misbehaves, for the desktop tests. Plain Xlib:
 *   quenmar_hostile_clipboard [--delay SECONDS] [--types N] [--size BYTES] [--bogus N] [--silent]
 * owns the CLIPBOARD with the text "the hostile owner's text" (UTF8_STRING and text/plain;charset=utf-8),
 * N more types "application/x-quenmar-test-K" of BYTES bytes each (one property each, no incremental
 * transfer), and N atoms among its targets that the X server never made; it waits SECONDS before each
 * answer, or with --silent never answers. Prints "ready" once it owns the clipboard and "lost" when someone
 * else takes it, and runs until it is stopped. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static const char kText[] = "the hostile owner's text";
/* Far above the atoms any X server makes in a test session, below the protocol's limit of 2^29. */
static const long kFirstBogusAtom = 0x10000000;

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

int main(int argc, char** argv) {
    double delay = 0;
    long types = 0, size = 0, bogus = 0;
    int silent = 0;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--silent"))
            silent = 1;
        else if (i + 1 < argc && !strcmp(argv[i], "--delay"))
            delay = atof(argv[++i]);
        else if (i + 1 < argc && !strcmp(argv[i], "--types"))
            types = atol(argv[++i]);
        else if (i + 1 < argc && !strcmp(argv[i], "--size"))
            size = atol(argv[++i]);
        else if (i + 1 < argc && !strcmp(argv[i], "--bogus"))
            bogus = atol(argv[++i]);
    }

    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    /* Readers that gave up and went away leave windows that no longer exist. */
    XSetErrorHandler(ignore_errors);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom plain = XInternAtom(display, "text/plain;charset=utf-8", False);
    Atom* typeAtoms = calloc((size_t)(types > 0 ? types : 1), sizeof(Atom));
    for (long k = 0; k < types; ++k) {
        char name[64];
        snprintf(name, sizeof name, "application/x-quenmar-test-%ld", k);
        typeAtoms[k] = XInternAtom(display, name, False);
    }

    XSetWindowAttributes attributes = {0};
    attributes.event_mask = PropertyChangeMask;
    const Window window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0,
                                        CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &attributes);
    /* Ownership needs a real server time: the time of a property change of our own. */
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, NULL, 0);
    XEvent event;
    do XNextEvent(display, &event);
    while (event.type != PropertyNotify);
    XSetSelectionOwner(display, clipboard, window, event.xproperty.time);
    if (XGetSelectionOwner(display, clipboard) != window) return 1;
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
        } else if (request->target == utf8 || request->target == plain) {
            XChangeProperty(display, request->requestor, property, request->target, 8, PropModeReplace,
                            (const unsigned char*)kText, (int)strlen(kText));
        } else {
            long k = 0;
            while (k < types && typeAtoms[k] != request->target) ++k;
            if (k < types) {
                unsigned char* data = malloc((size_t)(size > 0 ? size : 1));
                memset(data, 'a' + (int)(k % 26), (size_t)(size > 0 ? size : 1));
                XChangeProperty(display, request->requestor, property, request->target, 8, PropModeReplace,
                                data, (int)size);
                free(data);
            } else {
                reply.xselection.property = None;
            }
        }
        XSendEvent(display, request->requestor, False, NoEventMask, &reply);
        XFlush(display);
    }
}
