// A small GTK 3 program that the desktop tests read and write through the accessibility interface and the
// keyboard: a one-line text field, a multi-line editor and a menu bar with Edit > Copy (Ctrl+C).
// Arguments:
//   --entry TEXT     text of the field          --editor TEXT  text of the editor
//   --focus WIDGET   "entry" or "editor"        --select TEXT  select the first occurrence in that widget
//   --state FILE     after every change, write the field text, a NUL byte and the editor text to FILE
//   --keys FILE      append every key press the window gets as one line, e.g. "control+shift+c"
//   --lie MODE       the field reports a selection outside its text through the accessibility interface:
//                    "huge" (0 to G_MAXINT), "extremes" (G_MAXINT to G_MININT), "negative" (-5 to 2),
//                    "past-end" (1 to 10 past the end) or "caret-past-end" (no selection, the caret 5 past
//                    the end); the field itself keeps its real text and selection; or "slow-count": the
//                    field is truthful, but after each SIGUSR1 its next character count answers 0.8 s late
//   --role terminal  the focused widget tells accessibility it is a terminal
//   GTK's own --name NAME and --class CLASS set the window class (WM_CLASS) the desktop sees.
// Prints "ready" on standard output once the window is shown.
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static GtkWidget* entry;
static GtkWidget* editor;
static const char* state_path;
static const char* keys_path;

// ---- a field whose accessible object lies about its selection ----------------------------------------

static const char* lie;
static AtkTextIface* parent_text;
static AtkEditableTextIface* parent_editable;

static gint text_length(AtkText* text) {
    return parent_text->get_character_count(text);
}

static volatile sig_atomic_t count_late;

static void on_usr1(int number) {
    (void)number;
    count_late = 1;
}

static gboolean truthful(void) {
    return !strcmp(lie, "slow-count");
}

static gint late_character_count(AtkText* text) {
    if (truthful() && count_late) {
        count_late = 0;
        usleep(800 * 1000);
    }
    return text_length(text);
}

static gint clamp_offset(gint offset, gint length) {
    return offset < 0 ? 0 : offset > length ? length : offset;
}

static gint lying_n_selections(AtkText* text) {
    if (truthful()) return parent_text->get_n_selections(text);
    return strcmp(lie, "caret-past-end") ? 1 : 0;
}

static gchar* lying_selection(AtkText* text, gint n, gint* start, gint* end) {
    if (truthful()) return parent_text->get_selection(text, n, start, end);
    if (!strcmp(lie, "huge")) {
        *start = 0;
        *end = G_MAXINT;
    } else if (!strcmp(lie, "extremes")) {
        *start = G_MAXINT;
        *end = G_MININT;
    } else if (!strcmp(lie, "negative")) {
        *start = -5;
        *end = 2;
    } else {
        *start = 1;
        *end = text_length(text) + 10;
    }
    return g_strdup("");
}

static gint lying_caret(AtkText* text) {
    return strcmp(lie, "caret-past-end") ? parent_text->get_caret_offset(text) : text_length(text) + 5;
}

// The lies are in the answers only: what a caller asks with them is kept inside the text, so that this
// program itself never reads or writes past its buffer.
static gchar* bounded_text(AtkText* text, gint start, gint end) {
    const gint length = text_length(text);
    end = end < 0 ? length : clamp_offset(end, length);
    start = clamp_offset(start, end);
    return parent_text->get_text(text, start, end);
}

static void bounded_delete(AtkEditableText* editable, gint start, gint end) {
    const gint length = text_length(ATK_TEXT(editable));
    end = end < 0 ? length : clamp_offset(end, length);
    parent_editable->delete_text(editable, clamp_offset(start, end), end);
}

static void bounded_insert(AtkEditableText* editable, const gchar* string, gint length, gint* position) {
    *position = clamp_offset(*position, text_length(ATK_TEXT(editable)));
    parent_editable->insert_text(editable, string, length, position);
}

static void lying_text_init(AtkTextIface* iface) {
    parent_text = g_type_interface_peek_parent(iface);
    iface->get_n_selections = lying_n_selections;
    iface->get_selection = lying_selection;
    iface->get_caret_offset = lying_caret;
    iface->get_text = bounded_text;
    iface->get_character_count = late_character_count;
}

static void lying_editable_init(AtkEditableTextIface* iface) {
    parent_editable = g_type_interface_peek_parent(iface);
    iface->delete_text = bounded_delete;
    iface->insert_text = bounded_insert;
}

typedef GtkEntryAccessible LyingAccessible;
typedef GtkEntryAccessibleClass LyingAccessibleClass;
G_DEFINE_TYPE_WITH_CODE(LyingAccessible, lying_accessible, GTK_TYPE_ENTRY_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, lying_text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, lying_editable_init))
static void lying_accessible_class_init(LyingAccessibleClass* klass) {
    (void)klass;
}
static void lying_accessible_init(LyingAccessible* accessible) {
    (void)accessible;
}

typedef GtkEntry LyingEntry;
typedef GtkEntryClass LyingEntryClass;
G_DEFINE_TYPE(LyingEntry, lying_entry, GTK_TYPE_ENTRY)
static void lying_entry_class_init(LyingEntryClass* klass) {
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), lying_accessible_get_type());
}
static void lying_entry_init(LyingEntry* entry) {
    (void)entry;
}

// ---- the program ----------------------------------------------------------------------------------------

static void write_state(void) {
    if (!state_path) return;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(editor));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* editor_text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    const gchar* entry_text = gtk_entry_get_text(GTK_ENTRY(entry));
    gchar* tmp = g_strconcat(state_path, ".tmp", NULL);
    FILE* f = fopen(tmp, "wb");
    if (f) {
        fwrite(entry_text, 1, strlen(entry_text), f);
        fputc(0, f);
        fwrite(editor_text, 1, strlen(editor_text), f);
        fclose(f);
        rename(tmp, state_path);
    }
    g_free(tmp);
    g_free(editor_text);
}

static void on_copy(GtkMenuItem* item, gpointer window) {
    (void)item;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    if (GTK_IS_EDITABLE(focus)) {
        gtk_editable_copy_clipboard(GTK_EDITABLE(focus));
    } else if (GTK_IS_TEXT_VIEW(focus)) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(focus));
        gtk_text_buffer_copy_clipboard(buffer, gtk_widget_get_clipboard(focus, GDK_SELECTION_CLIPBOARD));
    }
}

static void on_changed(void) {
    write_state();
}

static gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer data) {
    (void)window;
    (void)data;
    if (!keys_path || event->is_modifier) return FALSE;
    FILE* f = fopen(keys_path, "a");
    if (!f) return FALSE;
    const char* name = gdk_keyval_name(gdk_keyval_to_lower(event->keyval));
    fprintf(f, "%s%s%s%s\n", (event->state & GDK_CONTROL_MASK) ? "control+" : "",
            (event->state & GDK_SHIFT_MASK) ? "shift+" : "", (event->state & GDK_MOD1_MASK) ? "alt+" : "",
            name ? name : "?");
    fclose(f);
    return FALSE;
}

static gboolean on_mapped(GtkWidget* window, GdkEvent* event, gpointer data) {
    (void)event;
    (void)data;
    gtk_window_present(GTK_WINDOW(window));
    printf("ready\n");
    fflush(stdout);
    return FALSE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const char* entry_text = "";
    const char* editor_text = "";
    const char* focus = "entry";
    const char* select = NULL;
    const char* role = NULL;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--entry"))
            entry_text = argv[i + 1];
        else if (!strcmp(argv[i], "--editor"))
            editor_text = argv[i + 1];
        else if (!strcmp(argv[i], "--focus"))
            focus = argv[i + 1];
        else if (!strcmp(argv[i], "--select"))
            select = argv[i + 1];
        else if (!strcmp(argv[i], "--state"))
            state_path = argv[i + 1];
        else if (!strcmp(argv[i], "--keys"))
            keys_path = argv[i + 1];
        else if (!strcmp(argv[i], "--lie"))
            lie = argv[i + 1];
        else if (!strcmp(argv[i], "--role"))
            role = argv[i + 1];
    }

    if (lie) signal(SIGUSR1, on_usr1);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "GTK target");
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 320);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), NULL);

    GtkAccelGroup* accel = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window), accel);
    GtkWidget* bar = gtk_menu_bar_new();
    GtkWidget* file_item = gtk_menu_item_new_with_mnemonic("_File");
    GtkWidget* file_menu = gtk_menu_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(file_menu), gtk_menu_item_new_with_mnemonic("_New"));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(file_item), file_menu);
    GtkWidget* edit_item = gtk_menu_item_new_with_mnemonic("_Edit");
    GtkWidget* edit_menu = gtk_menu_new();
    GtkWidget* cut_item = gtk_menu_item_new_with_mnemonic("Cu_t");
    gtk_widget_add_accelerator(cut_item, "activate", accel, GDK_KEY_x, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
    GtkWidget* copy_item = gtk_menu_item_new_with_mnemonic("_Copy");
    gtk_widget_add_accelerator(copy_item, "activate", accel, GDK_KEY_c, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
    g_signal_connect(copy_item, "activate", G_CALLBACK(on_copy), window);
    GtkWidget* find_item = gtk_menu_item_new_with_mnemonic("_Find");
    gtk_widget_add_accelerator(find_item, "activate", accel, GDK_KEY_f, GDK_CONTROL_MASK | GDK_SHIFT_MASK,
                               GTK_ACCEL_VISIBLE);
    gtk_menu_shell_append(GTK_MENU_SHELL(edit_menu), cut_item);
    gtk_menu_shell_append(GTK_MENU_SHELL(edit_menu), copy_item);
    gtk_menu_shell_append(GTK_MENU_SHELL(edit_menu), find_item);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(edit_item), edit_menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), file_item);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), edit_item);

    entry = lie ? g_object_new(lying_entry_get_type(), NULL) : gtk_entry_new();
    gtk_widget_set_name(entry, "field");
    gtk_entry_set_text(GTK_ENTRY(entry), entry_text);
    editor = gtk_text_view_new();
    gtk_widget_set_name(editor, "editor");
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(editor));
    gtk_text_buffer_set_text(buffer, editor_text, -1);
    g_signal_connect(entry, "changed", G_CALLBACK(on_changed), NULL);
    g_signal_connect(buffer, "changed", G_CALLBACK(on_changed), NULL);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), editor, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);

    const gboolean in_editor = !strcmp(focus, "editor");
    if (role && !strcmp(role, "terminal"))
        atk_object_set_role(gtk_widget_get_accessible(in_editor ? editor : entry), ATK_ROLE_TERMINAL);
    gtk_widget_show_all(window);
    if (in_editor)
        gtk_widget_grab_focus(editor);
    else
        gtk_widget_grab_focus(entry);
    if (select && *select) {
        const char* text = in_editor ? editor_text : entry_text;
        const char* found = strstr(text, select);
        if (found) {
            const glong start = g_utf8_pointer_to_offset(text, found);
            const glong end = start + g_utf8_strlen(select, -1);
            if (in_editor) {
                GtkTextIter a, b;
                gtk_text_buffer_get_iter_at_offset(buffer, &a, (gint)start);
                gtk_text_buffer_get_iter_at_offset(buffer, &b, (gint)end);
                gtk_text_buffer_select_range(buffer, &a, &b);
            } else {
                gtk_editable_select_region(GTK_EDITABLE(entry), (gint)start, (gint)end);
            }
        }
    }
    write_state();
    g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
    gtk_main();
    return 0;
}
