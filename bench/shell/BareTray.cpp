// The yardstick of startup_bench: the least a Qt tray application is, a QApplication with a tray icon and a
// one-item menu. Measured beside quenmar in the same run, it makes the start-up figures mean the same on
// any machine. It marks the moments of its start as quenmar does, for the bench's timeline.

#include "app/shell/program/StartupTimeline.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

QUENMAR_MARK_LIBRARIES_READY

int main(int argc, char** argv) {
    using quenmar::StartupTimeline::mark;
    mark("main");
    QApplication application(argc, argv);
    mark("QApplication constructed");
    QApplication::setQuitOnLastWindowClosed(false);
    mark("application made");
    QMenu menu;
    QObject::connect(menu.addAction(QStringLiteral("Quit")), &QAction::triggered, &application,
                     &QApplication::quit);
    QPixmap glyph(22, 22);
    glyph.fill(Qt::transparent);
    {
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(application.palette().color(QPalette::WindowText));
        painter.drawEllipse(QRectF(3, 3, 16, 16));
    }
    QSystemTrayIcon tray{QIcon(glyph)};
    tray.setContextMenu(&menu);
    tray.show();
    mark("tray icon requested");
    QTimer::singleShot(0, [] { mark("event loop running"); });
    return QApplication::exec();
}
