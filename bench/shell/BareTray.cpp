// The yardstick of startup_bench: the least a Qt tray application is, a QApplication with a tray icon and a
// one-item menu. Measured beside quenmar in the same run, it makes the start-up figures mean the same on
// any machine.

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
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
    return QApplication::exec();
}
