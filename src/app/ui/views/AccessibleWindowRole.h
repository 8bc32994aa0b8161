#pragma once

// Windows built on a plain QWidget report themselves to assistive technology as windows (a frame, or a
// dialog when the widget is made as one). Qt gives such a widget the generic "client" role, which AT-SPI
// shows as a filler: a reader then neither lists it among the application's windows nor says its title.
// QDialog, QMainWindow and the other widgets Qt knows keep the roles Qt gives them.

namespace quenmar::ui {

// Installs the accessibility factory that gives plain widget windows their window role; once per process,
// later calls do nothing. Needs the QApplication: Qt installs its own factory as the application starts,
// and ours must be asked before it. Every window calls it as it is built, before anything can ask for its
// accessible interface.
void exposeWidgetWindowsAsWindows();

}  // namespace quenmar::ui
