/* A clipboard manager set to keep the clipboard, for the desktop tests. Plain Xlib:
 *   quenmar_takeover_manager [--delay MS]
 * Whenever someone else takes the CLIPBOARD, it reads every target the new owner lists (markers that ask
 * managers to stay away included: managers set to synchronise ignore them) and takes the clipboard over with
 * the same data, as managers do to keep a copy alive after its program ends. It waits MS milliseconds
 * before each answer of its own. Prints "ready" once it watches, and "took" each time it took a copy over;
 * runs until it is stopped. Data that comes incrementally, or not within a second, is left out. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define kMostTypes 64

struct Entry {
    Atom target, type;
    int format;
    unsigned char* data;
    unsigned long items;
};
static struct Entry entries[kMostTypes];
static int entryCount = 0;

static Display* display;
static Window window;
static Atom clipboard, targetsAtom, timestampAtom, multipleAtom, incrAtom, property;

static int ignore_errors(Display* d, XErrorEvent* error) {
    (void)d;
    (void)error;
    return 0;
}

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static void pause_ms(long ms) {
    if (ms <= 0) return;
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

static void forget(void) {
    for (int i = 0; i < entryCount; ++i) free(entries[i].data);
    entryCount = 0;
}

/* Asks the owner for `target` and waits a second at most for its whole answer in one property. */
static int fetch(Atom target, Atom* type, int* format, unsigned char** data, unsigned long* items) {
    XDeleteProperty(display, window, property);
    XConvertSelection(display, clipboard, target, property, window, CurrentTime);
    XFlush(display);
    const double until = now_ms() + 1000;
    XEvent event;
    for (;;) {
        /* An answer to an earlier request that came after its second is not this one's. */
        if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
            if (event.xselection.target == target) break;
            continue;
        }
        const double left = until - now_ms();
        if (left <= 0) return 0;
        struct pollfd p = {ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, (int)left + 1);
    }
    if (event.xselection.property == None) return 0;
    unsigned long after = 0;
    unsigned char* bytes = NULL;
    if (XGetWindowProperty(display, window, property, 0, 0x1000000, True, AnyPropertyType, type, format,
                           items, &after, &bytes) != Success)
        return 0;
    if (*type == incrAtom || after > 0 || !bytes) {
        if (bytes) XFree(bytes);
        return 0;
    }
    const size_t unit = *format == 32 ? sizeof(long) : (size_t)(*format / 8);
    *data = malloc(*items * unit + 1);
    memcpy(*data, bytes, *items * unit);
    XFree(bytes);
    return 1;
}

static Time server_time(void) {
    XChangeProperty(display, window, property, XA_STRING, 8, PropModeAppend, NULL, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

/* Copies what the new owner offers and owns the clipboard with it. A change it learns of late (the
 * owner changed again meanwhile, to itself or nobody) is not read: a manager never asks itself, which would
 * go unanswered while it waits. What it holds stays until a new copy was read whole. */
static void take_over(void) {
    const Window owner = XGetSelectionOwner(display, clipboard);
    if (owner == None || owner == window) return;
    struct Entry fresh[kMostTypes];
    int freshCount = 0;
    Atom type;
    int format;
    unsigned char* list = NULL;
    unsigned long count = 0;
    if (!fetch(targetsAtom, &type, &format, &list, &count) || format != 32) {
        free(list);
        return;
    }
    const long* targets = (const long*)list;
    for (unsigned long i = 0; i < count && freshCount < kMostTypes; ++i) {
        const Atom target = (Atom)targets[i];
        if (target == targetsAtom || target == timestampAtom || target == multipleAtom) continue;
        struct Entry* entry = &fresh[freshCount];
        if (fetch(target, &entry->type, &entry->format, &entry->data, &entry->items)) {
            entry->target = target;
            ++freshCount;
        }
    }
    free(list);
    if (freshCount == 0) return;
    forget();
    memcpy(entries, fresh, sizeof(struct Entry) * (size_t)freshCount);
    entryCount = freshCount;
    XSetSelectionOwner(display, clipboard, window, server_time());
    if (XGetSelectionOwner(display, clipboard) == window) {
        printf("took\n");
        fflush(stdout);
    }
}

static void answer(const XSelectionRequestEvent* request, long delay) {
    pause_ms(delay);
    XSelectionEvent reply = {
        SelectionNotify, 0,    True,         request->display, request->requestor, request->selection,
        request->target, None, request->time};
    const Atom where = request->property != None ? request->property : request->target;
    if (request->target == targetsAtom) {
        Atom list[kMostTypes + 2];
        int n = 0;
        list[n++] = targetsAtom;
        list[n++] = timestampAtom;
        for (int i = 0; i < entryCount; ++i) list[n++] = entries[i].target;
        XChangeProperty(display, request->requestor, where, XA_ATOM, 32, PropModeReplace,
                        (unsigned char*)list, n);
        reply.property = where;
    } else {
        for (int i = 0; i < entryCount; ++i) {
            if (entries[i].target != request->target) continue;
            XChangeProperty(display, request->requestor, where, entries[i].type, entries[i].format,
                            PropModeReplace, entries[i].data, (int)entries[i].items);
            reply.property = where;
            break;
        }
    }
    XSendEvent(display, request->requestor, False, 0, (XEvent*)&reply);
    XFlush(display);
}

int main(int argc, char** argv) {
    long delay = 0;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && !strcmp(argv[i], "--delay")) delay = atol(argv[++i]);
    }
    display = XOpenDisplay(NULL);
    if (!display) return 1;
    XSetErrorHandler(ignore_errors);
    int fixesEvents = 0, fixesErrors = 0;
    if (!XFixesQueryExtension(display, &fixesEvents, &fixesErrors)) return 1;
    clipboard = XInternAtom(display, "CLIPBOARD", False);
    targetsAtom = XInternAtom(display, "TARGETS", False);
    timestampAtom = XInternAtom(display, "TIMESTAMP", False);
    multipleAtom = XInternAtom(display, "MULTIPLE", False);
    incrAtom = XInternAtom(display, "INCR", False);
    property = XInternAtom(display, "_QUENMAR_TAKEOVER", False);
    XSetWindowAttributes attributes = {0};
    attributes.event_mask = PropertyChangeMask;
    window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                           CopyFromParent, CWEventMask, &attributes);
    XFixesSelectSelectionInput(display, window, clipboard, XFixesSetSelectionOwnerNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == fixesEvents + XFixesSelectionNotify) {
            const XFixesSelectionNotifyEvent* notify = (const XFixesSelectionNotifyEvent*)&event;
            if (notify->owner != None && notify->owner != window) take_over();
        } else if (event.type == SelectionRequest) {
            answer(&event.xselectionrequest, delay);
        }
    }
}
