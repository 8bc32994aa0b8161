// A GTK 3 editor that makes writing into it hard, for the rewrite road's edge cases. One multi-line editor
// (with an Edit > Copy menu item on Ctrl+C) holds the text, its selection made; it has the focus. Arguments:
//   --text TEXT       the editor's text, after the padding    --select TEXT  select its first occurrence
//   there
//   --pad BYTES       that much generated text before it (lines of words), so that the document is long
//   --pad-kind KIND   "plain" (the default) or "decomposed": "e" with a combining accent, over and over
//   --grow MS         appends one character at the end of the text every MS milliseconds (a live document)
//   --shift N         its accessible text is reported N characters further on than its offsets say
//   --read-only-a11y  accessibility sees the editor as not editable (writes go through the keyboard)
//   --refuse-writes   accessibility writes (insert, delete) are taken and do nothing
//   --truncate N      an accessibility insertion takes only its first N characters
//   --swallow-paste   Ctrl+V and Shift+Insert are dropped
//   --paste-at-end    Ctrl+V puts the clipboard's text at the end of the text, leaving the selection as it is
//   --slow-paste MS   Ctrl+V pastes only MS milliseconds later (a busy program)
//   --slow-copy MS    Copy (Ctrl+C or the menu item) copies only MS milliseconds later, each time it is asked
//   --merge-copies    with --slow-copy, a copy asked while one is still owed joins it: one copy answers both
//   --hide-selection  accessibility shows no selection in the editor (its text only)
//   --hide-selection-when-told  the same from when the program gets SIGUSR2 on (a program too busy by then
//                     to tell its selection, which its copy still gives)
//   --paste-when-told Ctrl+V pastes only when the program gets SIGUSR1 (busy until the test says)
//   --own-pasted      after each paste, puts what it pasted on the clipboard again as its own
//   --single-line     accessibility sees a one-line field (pasted into, for its undo's sake)
//   --password        accessibility sees a password field (written directly)
//   --insert-at-end   an accessibility insertion goes to the end of the text, wherever it was asked for
//   --paragraphs      a word processor's paragraphs: Copy gives the selection as a C string (its bytes and a
//                     NUL), and a paste over a selection that ends with a line break keeps that line break
//   --second TEXT     a second window of this process, titled "Hostile second", with its own editor
//   --state FILE      after every change (at most every 50 ms), the first editor's text goes to FILE
// The first window is titled "Hostile first". Prints "ready" on standard output once it is shown.
#include <glib-unix.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static GtkWidget* editor;
static const char* state_path;
static guint state_pending;
static gint shift;
static gboolean read_only_a11y, refuse_writes, swallow_paste, paste_at_end, single_line, insert_at_end,
    paragraphs, own_pasted, password;
static gint truncate_to = -1;
static gint slow_paste_ms;
static gint slow_copy_ms;
static gboolean merge_copies;
static guint copy_owed;
static gboolean hide_selection, hide_when_told;
static gboolean paste_when_told;
static guint pastes_held;
static GtkWidget* held_view;

// ---- an accessible text view with the hostile behaviours ---------------------------------------------

static AtkTextIface* parent_text;
static AtkEditableTextIface* parent_editable;
static AtkObjectClass* parent_object_class;

static gchar* shifted_text(AtkText* text, gint start, gint end) {
    if (!shift) return parent_text->get_text(text, start, end);
    const gint length = parent_text->get_character_count(text);
    if (end < 0 || end > length) end = length;
    start = start + shift > length ? length : start + shift;
    end = end + shift > length ? length : end + shift;
    if (start > end) start = end;
    return parent_text->get_text(text, start, end);
}

static void hostile_insert(AtkEditableText* editable, const gchar* string, gint length, gint* position) {
    if (refuse_writes) return;
    if (truncate_to >= 0) {
        const gchar* cut = g_utf8_offset_to_pointer(string, truncate_to);
        if (length < 0 || cut - string < length) length = (gint)(cut - string);
    }
    gint at_end = parent_text->get_character_count(ATK_TEXT(editable));
    parent_editable->insert_text(editable, string, length, insert_at_end ? &at_end : position);
}

static void hostile_delete(AtkEditableText* editable, gint start, gint end) {
    if (refuse_writes) return;
    parent_editable->delete_text(editable, start, end);
}

static AtkStateSet* hostile_states(AtkObject* object) {
    AtkStateSet* states = parent_object_class->ref_state_set(object);
    if (read_only_a11y) atk_state_set_remove_state(states, ATK_STATE_EDITABLE);
    if (single_line) {
        atk_state_set_remove_state(states, ATK_STATE_MULTI_LINE);
        atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
    }
    return states;
}

static AtkRole hostile_role(AtkObject* object) {
    return password ? ATK_ROLE_PASSWORD_TEXT : parent_object_class->get_role(object);
}

static gint hostile_n_selections(AtkText* text) {
    return hide_selection ? 0 : parent_text->get_n_selections(text);
}

static gchar* hostile_selection(AtkText* text, gint selection, gint* start, gint* end) {
    if (!hide_selection) return parent_text->get_selection(text, selection, start, end);
    *start = *end = 0;
    return NULL;
}

static void hostile_text_init(AtkTextIface* iface) {
    parent_text = g_type_interface_peek_parent(iface);
    iface->get_text = shifted_text;
    iface->get_n_selections = hostile_n_selections;
    iface->get_selection = hostile_selection;
}

static void hostile_editable_init(AtkEditableTextIface* iface) {
    parent_editable = g_type_interface_peek_parent(iface);
    iface->insert_text = hostile_insert;
    iface->delete_text = hostile_delete;
}

typedef GtkTextViewAccessible HostileAccessible;
typedef GtkTextViewAccessibleClass HostileAccessibleClass;
G_DEFINE_TYPE_WITH_CODE(HostileAccessible, hostile_accessible, GTK_TYPE_TEXT_VIEW_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, hostile_text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, hostile_editable_init))
static void hostile_accessible_class_init(HostileAccessibleClass* klass) {
    parent_object_class = ATK_OBJECT_CLASS(hostile_accessible_parent_class);
    ATK_OBJECT_CLASS(klass)->ref_state_set = hostile_states;
    ATK_OBJECT_CLASS(klass)->get_role = hostile_role;
}
static void hostile_accessible_init(HostileAccessible* accessible) {
    (void)accessible;
}

typedef GtkTextView HostileView;
typedef GtkTextViewClass HostileViewClass;
G_DEFINE_TYPE(HostileView, hostile_view, GTK_TYPE_TEXT_VIEW)
static void hostile_view_class_init(HostileViewClass* klass) {
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), hostile_accessible_get_type());
}
static void hostile_view_init(HostileView* view) {
    (void)view;
}

// ---- the program ----------------------------------------------------------------------------------------

static gboolean write_state(gpointer data) {
    (void)data;
    state_pending = 0;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(editor));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    gchar* tmp = g_strconcat(state_path, ".tmp", NULL);
    FILE* f = fopen(tmp, "wb");
    if (f) {
        fputc(0, f);  // the state file's form: a field's text (none here), a NUL byte, the editor's text
        fwrite(text, 1, strlen(text), f);
        fclose(f);
        rename(tmp, state_path);
    }
    g_free(tmp);
    g_free(text);
    return G_SOURCE_REMOVE;
}

static void on_changed(void) {
    if (state_path && !state_pending) state_pending = g_timeout_add(50, write_state, NULL);
}

static gboolean grow(gpointer data) {
    GtkTextBuffer* buffer = data;
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_insert(buffer, &end, "+", 1);
    return G_SOURCE_CONTINUE;
}

// Ctrl+V with --paste-at-end: the clipboard's text goes to the end of the text.
static void append_text(GtkClipboard* clipboard, const gchar* text, gpointer view) {
    (void)clipboard;
    if (!text) return;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_insert(buffer, &end, text, -1);
}

static gboolean paste_later(gpointer view) {
    g_signal_emit_by_name(view, "paste-clipboard");
    return G_SOURCE_REMOVE;
}

// --hide-selection-when-told: SIGUSR2 hides the selection from accessibility from then on.
static gboolean on_told_to_hide(gpointer data) {
    (void)data;
    hide_selection = TRUE;
    return G_SOURCE_CONTINUE;
}

// --paste-when-told: SIGUSR1 makes every paste held until then.
static gboolean on_told(gpointer data) {
    (void)data;
    for (; pastes_held > 0; --pastes_held) g_signal_emit_by_name(held_view, "paste-clipboard");
    return G_SOURCE_CONTINUE;
}

static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
    (void)data;
    const guint key = gdk_keyval_to_lower(event->keyval);
    const gboolean paste = ((event->state & GDK_CONTROL_MASK) && key == GDK_KEY_v) ||
                           ((event->state & GDK_SHIFT_MASK) && key == GDK_KEY_Insert);
    if (!paste) return FALSE;
    if (paste_at_end) {
        gtk_clipboard_request_text(gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD), append_text,
                                   widget);
        return TRUE;
    }
    if (paste_when_told && !swallow_paste) {
        held_view = widget;
        ++pastes_held;
        return TRUE;
    }
    if (slow_paste_ms > 0 && !swallow_paste) {
        g_timeout_add((guint)slow_paste_ms, paste_later, widget);
        return TRUE;
    }
    return swallow_paste;
}

// --own-pasted: what was pasted becomes this program's own clipboard, as some editors do after a paste.
static void own_text(GtkClipboard* clipboard, const gchar* text, gpointer data) {
    (void)data;
    if (text) gtk_clipboard_set_text(clipboard, text, -1);
}

static void after_paste(GtkTextView* view, gpointer data) {
    (void)data;
    gtk_clipboard_request_text(gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD), own_text,
                               NULL);
}

// --paragraphs: a paste over a selection that ends with a line break keeps that line break.
static void on_paste(GtkTextView* view, gpointer data) {
    (void)data;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter start, end;
    if (!gtk_text_buffer_get_selection_bounds(buffer, &start, &end)) return;
    GtkTextIter last = end;
    if (gtk_text_iter_backward_char(&last) && gtk_text_iter_get_char(&last) == '\n' &&
        !gtk_text_iter_equal(&start, &last))
        gtk_text_buffer_select_range(buffer, &start, &last);
}

static gchar* copied;

static void provide_copy(GtkClipboard* clipboard, GtkSelectionData* data, guint info, gpointer user) {
    (void)clipboard;
    (void)info;
    (void)user;
    // The C string's terminating NUL goes with it.
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, (const guchar*)copied,
                           (gint)strlen(copied) + 1);
}

static void copy_now(gpointer view) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkClipboard* clipboard = gtk_widget_get_clipboard(view, GDK_SELECTION_CLIPBOARD);
    if (!paragraphs) {
        gtk_text_buffer_copy_clipboard(buffer, clipboard);
        return;
    }
    GtkTextIter start, end;
    if (!gtk_text_buffer_get_selection_bounds(buffer, &start, &end)) return;
    g_free(copied);
    copied = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    static const GtkTargetEntry targets[] = {{(gchar*)"UTF8_STRING", 0, 0},
                                             {(gchar*)"text/plain;charset=utf-8", 0, 0},
                                             {(gchar*)"text/plain", 0, 0}};
    gtk_clipboard_set_with_data(clipboard, targets, G_N_ELEMENTS(targets), provide_copy, NULL, NULL);
}

static gboolean copy_later(gpointer view) {
    copy_owed = 0;
    copy_now(view);
    return G_SOURCE_REMOVE;
}

static void on_copy(GtkMenuItem* item, gpointer view) {
    (void)item;
    if (slow_copy_ms > 0) {
        if (merge_copies && copy_owed) return;
        copy_owed = g_timeout_add((guint)slow_copy_ms, copy_later, view);
        return;
    }
    copy_now(view);
}

static GtkWidget* first_window;
static int windows_to_map = 1;

// Ready once every window is mapped, with the first one in front: a window manager may give the focus to
// whichever window came up last.
static gboolean on_mapped(GtkWidget* window, GdkEvent* event, gpointer data) {
    (void)window;
    (void)event;
    (void)data;
    if (--windows_to_map > 0) return FALSE;
    gtk_window_present(GTK_WINDOW(first_window));
    printf("ready\n");
    fflush(stdout);
    return FALSE;
}

// A window with a menu bar (Edit > Copy on Ctrl+C) and one editor holding `text`.
static GtkWidget* editor_window(const char* title, const char* text, GtkWidget** view_out) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 320);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* view = g_object_new(hostile_view_get_type(), NULL);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text, -1);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key), NULL);
    if (paragraphs) g_signal_connect(view, "paste-clipboard", G_CALLBACK(on_paste), NULL);
    if (own_pasted) g_signal_connect_after(view, "paste-clipboard", G_CALLBACK(after_paste), NULL);

    GtkAccelGroup* accel = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window), accel);
    GtkWidget* bar = gtk_menu_bar_new();
    GtkWidget* edit_item = gtk_menu_item_new_with_mnemonic("_Edit");
    GtkWidget* edit_menu = gtk_menu_new();
    GtkWidget* copy_item = gtk_menu_item_new_with_mnemonic("_Copy");
    gtk_widget_add_accelerator(copy_item, "activate", accel, GDK_KEY_c, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
    g_signal_connect(copy_item, "activate", G_CALLBACK(on_copy), view);
    gtk_menu_shell_append(GTK_MENU_SHELL(edit_menu), copy_item);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(edit_item), edit_menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), edit_item);

    GtkWidget* scroll = gtk_scrolled_window_new(NULL, NULL);
    gtk_container_add(GTK_CONTAINER(scroll), view);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), scroll, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    *view_out = view;
    return window;
}

// `bytes` of generated text, whole units of the kind's piece.
static GString* padding(long bytes, const char* kind) {
    const char* piece =
        strcmp(kind, "decomposed") ? "lorem ipsum dolor sit amet, line of the long document\n" : "e\xcc\x81";
    const size_t n = strlen(piece);
    GString* text = g_string_sized_new(bytes + 64);
    while ((long)(text->len + n) <= bytes) g_string_append_len(text, piece, (gssize)n);
    return text;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const char* text = "";
    const char* select = NULL;
    const char* second = NULL;
    const char* pad_kind = "plain";
    long pad = 0;
    int grow_ms = 0;
    for (int i = 1; i < argc; ++i) {
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (!strcmp(argv[i], "--read-only-a11y")) {
            read_only_a11y = TRUE;
        } else if (!strcmp(argv[i], "--refuse-writes")) {
            refuse_writes = TRUE;
        } else if (!strcmp(argv[i], "--swallow-paste")) {
            swallow_paste = TRUE;
        } else if (!strcmp(argv[i], "--slow-paste")) {
            slow_paste_ms = atoi(next), ++i;
        } else if (!strcmp(argv[i], "--slow-copy")) {
            slow_copy_ms = atoi(next), ++i;
        } else if (!strcmp(argv[i], "--merge-copies")) {
            merge_copies = TRUE;
        } else if (!strcmp(argv[i], "--hide-selection")) {
            hide_selection = TRUE;
        } else if (!strcmp(argv[i], "--hide-selection-when-told")) {
            hide_when_told = TRUE;
        } else if (!strcmp(argv[i], "--paste-when-told")) {
            paste_when_told = TRUE;
        } else if (!strcmp(argv[i], "--paste-at-end")) {
            paste_at_end = TRUE;
        } else if (!strcmp(argv[i], "--own-pasted")) {
            own_pasted = TRUE;
        } else if (!strcmp(argv[i], "--password")) {
            password = TRUE;
        } else if (!strcmp(argv[i], "--single-line")) {
            single_line = TRUE;
        } else if (!strcmp(argv[i], "--insert-at-end")) {
            insert_at_end = TRUE;
        } else if (!strcmp(argv[i], "--paragraphs")) {
            paragraphs = TRUE;
        } else if (!strcmp(argv[i], "--text")) {
            text = next, ++i;
        } else if (!strcmp(argv[i], "--select")) {
            select = next, ++i;
        } else if (!strcmp(argv[i], "--pad")) {
            pad = atol(next), ++i;
        } else if (!strcmp(argv[i], "--pad-kind")) {
            pad_kind = next, ++i;
        } else if (!strcmp(argv[i], "--grow")) {
            grow_ms = atoi(next), ++i;
        } else if (!strcmp(argv[i], "--shift")) {
            shift = atoi(next), ++i;
        } else if (!strcmp(argv[i], "--truncate")) {
            truncate_to = atoi(next), ++i;
        } else if (!strcmp(argv[i], "--second")) {
            second = next, ++i;
        } else if (!strcmp(argv[i], "--state")) {
            state_path = next, ++i;
        }
    }

    GString* document = padding(pad, pad_kind);
    const glong core = g_utf8_strlen(document->str, (gssize)document->len);
    g_string_append(document, text);

    GtkWidget* second_view = NULL;
    if (second) {
        GtkWidget* other = editor_window("Hostile second", second, &second_view);
        ++windows_to_map;
        g_signal_connect(other, "map-event", G_CALLBACK(on_mapped), NULL);
        gtk_widget_show_all(other);
    }
    GtkWidget* window = editor_window("Hostile first", document->str, &editor);
    first_window = window;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(editor));
    g_signal_connect(buffer, "changed", G_CALLBACK(on_changed), NULL);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(editor);
    if (select && *select) {
        const char* found = strstr(text, select);
        if (found) {
            const glong start = core + g_utf8_pointer_to_offset(text, found);
            GtkTextIter a, b;
            gtk_text_buffer_get_iter_at_offset(buffer, &a, (gint)start);
            gtk_text_buffer_get_iter_at_offset(buffer, &b, (gint)(start + g_utf8_strlen(select, -1)));
            gtk_text_buffer_select_range(buffer, &a, &b);
        }
    }
    g_string_free(document, TRUE);
    if (state_path) write_state(NULL);
    if (grow_ms > 0) g_timeout_add((guint)grow_ms, grow, buffer);
    if (paste_when_told) g_unix_signal_add(SIGUSR1, on_told, NULL);
    if (hide_when_told) g_unix_signal_add(SIGUSR2, on_told_to_hide, NULL);
    g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
    gtk_main();
    return 0;
}
