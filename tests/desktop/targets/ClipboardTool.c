/* Another application's clipboard, through GTK 3's own X11 clipboard, for the desktop tests:
 *   quenmar_clipboard_tool own TEXTFILE [HTMLFILE]  puts the text (and HTML) on the clipboard, prints
 *                                                   "ready" and serves it until it is stopped
 *   quenmar_clipboard_tool read OUTFILE [hold]      writes the clipboard's text to OUTFILE and exits; with
 *                                                   "hold", prints "read" then and exits only once its
 *                                                   standard input closes (the owner may still be asking
 *                                                   who read it)
 *   quenmar_clipboard_tool watch OUTFILE            reads the clipboard's text whenever its owner changes,
 *                                                   as a clipboard manager does, and appends each text it
 *                                                   got to OUTFILE as a line; prints "ready" once watching
 * GTK answers large contents incrementally (INCR), as many X11 programs do. */
#include <gtk/gtk.h>

#include <stdio.h>
#include <string.h>

static gchar* text_data;
static gsize text_size;
static gchar* html_data;
static gsize html_size;

static void provide(GtkClipboard* clipboard, GtkSelectionData* selection, guint info, gpointer user) {
    (void)clipboard;
    (void)user;
    if (info == 1) {
        gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                               (const guchar*)html_data, (gint)html_size);
    } else {
        gtk_selection_data_set_text(selection, text_data, (gint)text_size);
    }
}

static void cleared(GtkClipboard* clipboard, gpointer user) {
    (void)clipboard;
    (void)user;
}

static const gchar* watch_path;

static void got_text(GtkClipboard* clipboard, const gchar* text, gpointer user) {
    (void)clipboard;
    (void)user;
    if (!text) return;
    FILE* f = fopen(watch_path, "ab");
    if (!f) return;
    fprintf(f, "%s\n", text);
    fclose(f);
}

static void owner_changed(GtkClipboard* clipboard, GdkEvent* event, gpointer user) {
    (void)event;
    (void)user;
    gtk_clipboard_request_text(clipboard, got_text, NULL);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (argc >= 3 && !strcmp(argv[1], "own")) {
        if (!g_file_get_contents(argv[2], &text_data, &text_size, NULL)) return 1;
        GtkTargetList* list = gtk_target_list_new(NULL, 0);
        gtk_target_list_add_text_targets(list, 0);
        if (argc >= 4) {
            if (!g_file_get_contents(argv[3], &html_data, &html_size, NULL)) return 1;
            gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, 1);
        }
        gint count = 0;
        GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
        if (!gtk_clipboard_set_with_data(clipboard, targets, (guint)count, provide, cleared, NULL)) return 1;
        gtk_target_table_free(targets, count);
        gtk_target_list_unref(list);
        gdk_display_sync(gdk_display_get_default());
        printf("ready\n");
        fflush(stdout);
        gtk_main();
        return 0;
    }
    if (argc >= 3 && !strcmp(argv[1], "watch")) {
        watch_path = argv[2];
        g_signal_connect(clipboard, "owner-change", G_CALLBACK(owner_changed), NULL);
        gdk_display_sync(gdk_display_get_default());
        printf("ready\n");
        fflush(stdout);
        gtk_main();
        return 0;
    }
    if (argc >= 3 && !strcmp(argv[1], "read")) {
        gchar* text = gtk_clipboard_wait_for_text(clipboard);
        if (!text) return 3;
        const gboolean written = g_file_set_contents(argv[2], text, -1, NULL);
        g_free(text);
        if (!written) return 1;
        if (argc >= 4 && !strcmp(argv[3], "hold")) {
            printf("read\n");
            fflush(stdout);
            while (getchar() != EOF) {
            }
        }
        return 0;
    }
    return 2;
}
