// A GTK 3 program that answers every accessibility call late, as a program busy with work of its own on its
// main thread does: each call holds its main loop for the same time before it is answered. It offers callers
// no connection of their own (as some toolkits do not), so every call goes through that loop on the
// accessibility bus. Several windows of many objects show, none of them active: the keyboard focus sits in a
// surface the program draws itself and tells accessibility nothing about (as a game's or a viewer's canvas
// does). Ctrl+C in that surface copies COPIED.
// Arguments:
//   --windows N   how many windows of objects (default 6)
//   --late MS     how late each call is answered once the surface has the focus (default 200)
// Prints "ready" once every window is shown, "slow" once the surface has the focus and calls are answered
// late, and "answered T" as it answers each late call, T in milliseconds on the system's monotonic clock.
#include <atspi/atspi.h>
#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define COPIED "the surface's copied words"
#define ROWS 8
#define COLUMNS 8

static GdkWindow* surface;
static int late_ms = 200;
static int windows_left;
static gboolean slow;

static void say(const char* line) {
    printf("%s\n", line);
    fflush(stdout);
}

// Runs before GTK's accessibility bridge handles a message on the accessibility bus. Every caller is turned
// away from a connection of its own from the start, or it would never come back to the bus.
static DBusHandlerResult answer_late(DBusConnection* bus, DBusMessage* message, void* data) {
    (void)data;
    const char* interface = dbus_message_get_interface(message);
    const char* member = dbus_message_get_member(message);
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL || !interface || !member ||
        !g_str_has_prefix(interface, "org.a11y.atspi."))
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    if (slow) {
        g_usleep((gulong)late_ms * 1000);
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        char line[64];
        snprintf(line, sizeof line, "answered %lld", (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000);
        say(line);
    }
    if (!strcmp(member, "GetApplicationBusAddress")) {
        DBusMessage* error =
            dbus_message_new_error(message, DBUS_ERROR_NOT_SUPPORTED, "no connection of its own");
        dbus_connection_send(bus, error, NULL);
        dbus_message_unref(error);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// The surface has no widget: its events are handled here, the rest by GTK.
static void on_event(GdkEvent* event, gpointer data) {
    (void)data;
    if (event->any.window != surface) {
        gtk_main_do_event(event);
        return;
    }
    if (event->type == GDK_FOCUS_CHANGE && event->focus_change.in && !slow) {
        slow = TRUE;
        say("slow");
    } else if (event->type == GDK_KEY_PRESS && (event->key.state & GDK_CONTROL_MASK) &&
               gdk_keyval_to_lower(event->key.keyval) == GDK_KEY_c) {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), COPIED, -1);
    }
}

static gboolean on_mapped(GtkWidget* window, GdkEvent* event, gpointer data) {
    (void)window;
    (void)event;
    (void)data;
    if (--windows_left == 0) say("ready");
    return FALSE;
}

// A window of ROWS rows of COLUMNS labels each.
static void show_window(int number) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gchar* title = g_strdup_printf("Slow window %d", number);
    gtk_window_set_title(GTK_WINDOW(window), title);
    g_free(title);
    gtk_window_move(GTK_WINDOW(window), 40 * number, 30 * number);
    GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    for (int r = 0; r < ROWS; ++r) {
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
        for (int c = 0; c < COLUMNS; ++c) {
            gchar* text = g_strdup_printf("cell %d.%d", r + 1, c + 1);
            gtk_box_pack_start(GTK_BOX(row), gtk_label_new(text), FALSE, FALSE, 0);
            g_free(text);
        }
        gtk_box_pack_start(GTK_BOX(rows), row, FALSE, FALSE, 0);
    }
    gtk_container_add(GTK_CONTAINER(window), rows);
    g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
    gtk_widget_show_all(window);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    int windows = 6;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--windows"))
            windows = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--late"))
            late_ms = atoi(argv[i + 1]);
    }
    if (windows < 1) windows = 1;
    windows_left = windows;
    // GTK's accessibility bridge, started by gtk_init, uses the library's shared connection.
    DBusConnection* bus = atspi_get_a11y_bus();
    if (!bus || !dbus_connection_add_filter(bus, answer_late, NULL, NULL)) {
        fprintf(stderr, "no accessibility bus\n");
        return 1;
    }

    GdkWindowAttr attributes = {0};
    attributes.title = "Slow surface";
    attributes.x = 600;
    attributes.y = 400;
    attributes.width = 320;
    attributes.height = 200;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.window_type = GDK_WINDOW_TOPLEVEL;
    attributes.event_mask = GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK | GDK_EXPOSURE_MASK;
    surface = gdk_window_new(NULL, &attributes, GDK_WA_TITLE | GDK_WA_X | GDK_WA_Y);
    gdk_event_handler_set(on_event, NULL, NULL);

    for (int i = 1; i <= windows; ++i) show_window(i);
    gdk_window_show(surface);
    gtk_main();
    return 0;
}
