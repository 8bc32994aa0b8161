/* A clipboard manager set to keep the clipboard, for the desktop tests. Plain Xlib:
 *   quenmar_takeover_manager [--delay MS] [--text-only] [--takeover-after MS] [--respect-markers]
 * Whenever someone else takes the CLIPBOARD, it reads every target the new owner lists (markers that ask
 * managers to stay away included: managers set to synchronise ignore them) and takes the clipboard over with
 * the same data, as managers do to keep a copy alive after its program ends. It waits MS milliseconds
 * before each answer of its own. With --text-only it keeps and serves the plain text alone (every other
 * type, private markers among them, is dropped). With --takeover-after it reads each new copy at once but
 * takes the clipboard over only MS milliseconds after the change, with what it read then; a newer copy that
 * comes meanwhile is read in its place, and taken over MS after its own change (the newest copy wins, late). With --respect-markers it leaves alone a copy that
 * asks managers to stay away (a concealed, transient or password type among its targets). Two of them side by
 * side fight over every copy: each takes the other's takeover over too, once (a copy of exactly what it
 * serves, by another of its kind, it leaves alone, or the two would take turns for ever). Prints "ready" once
 * it watches, and "took" each time it took a copy over; runs until it is stopped. Data that comes
 * incrementally, or not within a second, is left out. */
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

/* A copy read and not yet taken over (--takeover-after). */
static struct Entry pending[kMostTypes];
static int pendingCount = 0;
static double pendingDue = -1;

static Display* display;
static Window window;
static Atom clipboard, targetsAtom, timestampAtom, multipleAtom, incrAtom, property;
static int textOnly = 0, respectMarkers = 0;
static const char kName[] = "quenmar takeover manager";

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

static void forget(struct Entry* list, int* count) {
    for (int i = 0; i < *count; ++i) free(list[i].data);
    *count = 0;
}

static int is_text(Atom target) {
    char* name = XGetAtomName(display, target);
    if (!name) return 0;
    const int text = !strcmp(name, "UTF8_STRING") || !strcmp(name, "STRING") || !strcmp(name, "TEXT") ||
                     !strcmp(name, "COMPOUND_TEXT") || !strncmp(name, "text/plain", 10);
    XFree(name);
    return text;
}

/* Whether `target` asks managers to stay away from a copy that lists it. */
static int marker(Atom target) {
    char* name = XGetAtomName(display, target);
    if (!name) return 0;
    const int stayAway = !strcmp(name, "org.nspasteboard.ConcealedType") ||
                         !strcmp(name, "org.nspasteboard.TransientType") ||
                         !strcmp(name, "x-kde-passwordManagerHint");
    XFree(name);
    return stayAway;
}

/* Whether `owner` is another manager of this kind (its window's name says so). */
static int another_manager(Window owner) {
    char* name = NULL;
    int same = XFetchName(display, owner, &name) && name && !strcmp(name, kName);
    if (name) XFree(name);
    return same;
}

/* Whether `fresh` is exactly what this manager serves. */
static int serves_already(const struct Entry* fresh, int freshCount) {
    if (freshCount != entryCount) return 0;
    for (int i = 0; i < freshCount; ++i) {
        const struct Entry* a = &fresh[i];
        const struct Entry* b = &entries[i];
        const size_t unit = a->format == 32 ? sizeof(long) : (size_t)(a->format / 8);
        if (a->target != b->target || a->type != b->type || a->format != b->format || a->items != b->items ||
            memcmp(a->data, b->data, a->items * unit) != 0)
            return 0;
    }
    return 1;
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

/* Owns the clipboard with `fresh` (taken in). */
static void own(struct Entry* fresh, int freshCount) {
    forget(entries, &entryCount);
    memcpy(entries, fresh, sizeof(struct Entry) * (size_t)freshCount);
    entryCount = freshCount;
    XSetSelectionOwner(display, clipboard, window, server_time());
    if (XGetSelectionOwner(display, clipboard) == window) {
        printf("took\n");
        fflush(stdout);
    }
}

/* Copies what the new owner offers and owns the clipboard with it, at once or `delay` milliseconds after
 * `changedAt`. A change it learns of late (the owner changed again meanwhile, to itself or nobody) is not
 * read: a manager never asks itself, which would go unanswered while it waits. What it holds stays until a
 * new copy was read whole. */
static void take_over(long delay, double changedAt) {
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
    for (unsigned long i = 0; i < count && respectMarkers; ++i) {
        if (marker((Atom)targets[i])) {
            free(list);
            return;
        }
    }
    for (unsigned long i = 0; i < count && freshCount < kMostTypes; ++i) {
        const Atom target = (Atom)targets[i];
        if (target == targetsAtom || target == timestampAtom || target == multipleAtom) continue;
        if (textOnly && !is_text(target)) continue;
        struct Entry* entry = &fresh[freshCount];
        if (fetch(target, &entry->type, &entry->format, &entry->data, &entry->items)) {
            entry->target = target;
            ++freshCount;
        }
    }
    free(list);
    if (freshCount == 0) return;
    if (another_manager(owner) && serves_already(fresh, freshCount)) {
        forget(fresh, &freshCount);
        return;
    }
    if (delay <= 0) {
        own(fresh, freshCount);
        return;
    }
    memcpy(pending, fresh, sizeof(struct Entry) * (size_t)freshCount);
    pendingCount = freshCount;
    pendingDue = changedAt + (double)delay;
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
    long delay = 0, takeoverAfter = 0;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--text-only"))
            textOnly = 1;
        else if (!strcmp(argv[i], "--respect-markers"))
            respectMarkers = 1;
        else if (i + 1 < argc && !strcmp(argv[i], "--delay"))
            delay = atol(argv[++i]);
        else if (i + 1 < argc && !strcmp(argv[i], "--takeover-after"))
            takeoverAfter = atol(argv[++i]);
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
    XStoreName(display, window, kName);
    XFixesSelectSelectionInput(display, window, clipboard, XFixesSetSelectionOwnerNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        /* A copy read earlier is taken over once its time came. */
        while (XPending(display) == 0) {
            int timeout = -1;
            if (pendingDue >= 0) {
                const double left = pendingDue - now_ms();
                if (left <= 0) {
                    own(pending, pendingCount);
                    pendingCount = 0;
                    pendingDue = -1;
                    continue;
                }
                timeout = (int)left + 1;
            }
            struct pollfd p = {ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, timeout);
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == fixesEvents + XFixesSelectionNotify) {
            const XFixesSelectionNotifyEvent* notify = (const XFixesSelectionNotifyEvent*)&event;
            if (notify->owner != None && notify->owner != window) {
                if (pendingDue >= 0) forget(pending, &pendingCount);
                pendingDue = -1;
                take_over(takeoverAfter, now_ms());
            }
        } else if (event.type == SelectionRequest) {
            answer(&event.xselectionrequest, delay);
        }
    }
}
