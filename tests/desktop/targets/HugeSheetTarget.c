// A GTK 3 program with a sheet of far more cells than anything could visit, as a large spreadsheet has: its
// accessible object says it manages its descendants, counts G_MAXINT children and makes a cell's object
// whenever one is asked for, keeping it (the first million; later ones are made and dropped). A search that
// goes into the sheet keeps the program busy making cells for good. Below the sheet, a one-line field.
// Arguments:
//   --focus WIDGET   "field" (its text with SELECTED selected in it) or "sheet" (Ctrl+C there copies COPIED)
//   --cells FILE     how many cell objects were made: written for each of the first thousand, then at every
//                    thousandth
// Prints "ready" once the window is shown, and "active" once it is the active window.
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <stdio.h>
#include <string.h>

#define SELECTED "these words"
#define COPIED "the copied cells"
#define KEPT_CELLS 1000000

static const char* cells_path;
static long cells_made;
static GHashTable* kept_cells;

static void count_cell(void) {
    ++cells_made;
    if (!cells_path || (cells_made > 1000 && cells_made % 1000 != 0)) return;
    gchar* tmp = g_strconcat(cells_path, ".tmp", NULL);
    FILE* f = fopen(tmp, "w");
    if (f) {
        fprintf(f, "%ld\n", cells_made);
        fclose(f);
        rename(tmp, cells_path);
    }
    g_free(tmp);
}

// ---- the sheet's accessible object ----------------------------------------------------------------------

typedef GtkWidgetAccessible SheetAccessible;
typedef GtkWidgetAccessibleClass SheetAccessibleClass;
G_DEFINE_TYPE(SheetAccessible, sheet_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

static gint sheet_n_children(AtkObject* sheet) {
    (void)sheet;
    return G_MAXINT;
}

static AtkObject* sheet_ref_child(AtkObject* sheet, gint i) {
    if (i < 0) return NULL;
    AtkObject* cell = g_hash_table_lookup(kept_cells, GINT_TO_POINTER(i));
    if (cell) return g_object_ref(cell);
    cell = g_object_new(ATK_TYPE_OBJECT, NULL);
    gchar* name = g_strdup_printf("R%dC%d", i / 16384 + 1, i % 16384 + 1);
    atk_object_set_name(cell, name);
    g_free(name);
    atk_object_set_role(cell, ATK_ROLE_TABLE_CELL);
    atk_object_set_parent(cell, sheet);
    count_cell();
    if (g_hash_table_size(kept_cells) < KEPT_CELLS)
        g_hash_table_insert(kept_cells, GINT_TO_POINTER(i), g_object_ref(cell));
    return cell;
}

static AtkStateSet* sheet_ref_state_set(AtkObject* sheet) {
    AtkStateSet* states = ATK_OBJECT_CLASS(sheet_accessible_parent_class)->ref_state_set(sheet);
    atk_state_set_add_state(states, ATK_STATE_MANAGES_DESCENDANTS);
    return states;
}

static void sheet_initialize(AtkObject* sheet, gpointer data) {
    ATK_OBJECT_CLASS(sheet_accessible_parent_class)->initialize(sheet, data);
    sheet->role = ATK_ROLE_TABLE;
}

static void sheet_accessible_class_init(SheetAccessibleClass* klass) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_n_children = sheet_n_children;
    object->ref_child = sheet_ref_child;
    object->ref_state_set = sheet_ref_state_set;
    object->initialize = sheet_initialize;
}

static void sheet_accessible_init(SheetAccessible* sheet) {
    (void)sheet;
}

// ---- the sheet ------------------------------------------------------------------------------------------

typedef GtkDrawingArea Sheet;
typedef GtkDrawingAreaClass SheetClass;
G_DEFINE_TYPE(Sheet, sheet, GTK_TYPE_DRAWING_AREA)

static gboolean sheet_key_press(GtkWidget* widget, GdkEventKey* event) {
    if ((event->state & GDK_CONTROL_MASK) && gdk_keyval_to_lower(event->keyval) == GDK_KEY_c) {
        gtk_clipboard_set_text(gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD), COPIED, -1);
        return TRUE;
    }
    return FALSE;
}

static void sheet_class_init(SheetClass* klass) {
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->key_press_event = sheet_key_press;
    gtk_widget_class_set_accessible_type(widget, sheet_accessible_get_type());
}

static void sheet_init(Sheet* sheet) {
    gtk_widget_set_can_focus(GTK_WIDGET(sheet), TRUE);
    gtk_widget_add_events(GTK_WIDGET(sheet), GDK_KEY_PRESS_MASK);
}

// ---- the program ----------------------------------------------------------------------------------------

static gboolean on_mapped(GtkWidget* window, GdkEvent* event, gpointer data) {
    (void)event;
    (void)data;
    gtk_window_present(GTK_WINDOW(window));
    printf("ready\n");
    fflush(stdout);
    return FALSE;
}

static void on_active(GObject* window, GParamSpec* spec, gpointer data) {
    (void)spec;
    (void)data;
    if (!gtk_window_is_active(GTK_WINDOW(window))) return;
    printf("active\n");
    fflush(stdout);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const char* focus = "field";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--focus"))
            focus = argv[i + 1];
        else if (!strcmp(argv[i], "--cells"))
            cells_path = argv[i + 1];
    }
    kept_cells = g_hash_table_new(g_direct_hash, g_direct_equal);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Huge sheet");
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 320);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget* sheet = g_object_new(sheet_get_type(), NULL);
    GtkWidget* field = gtk_entry_new();
    const gboolean in_sheet = !strcmp(focus, "sheet");
    gtk_entry_set_text(GTK_ENTRY(field), in_sheet ? "nothing selected here" : "pick " SELECTED " out");

    // The sheet comes first: a search in document order meets its cells before the field.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_box_pack_start(GTK_BOX(box), sheet, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), field, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);

    if (in_sheet) {
        gtk_widget_grab_focus(sheet);
    } else {
        gtk_widget_grab_focus(field);
        gtk_editable_select_region(GTK_EDITABLE(field), 5, 5 + (gint)strlen(SELECTED));
    }
    g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active), NULL);
    gtk_main();
    return 0;
}
