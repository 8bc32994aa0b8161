#include "app/assistwindow/AssistScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace quenmar {

namespace {

// Without a GUI application there are no screens and no pointer.
bool hasScreens() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

class DesktopScreens final : public AssistScreens {
public:
    QList<Screen> screens() const override {
        QList<Screen> all;
        if (!hasScreens()) return all;
        for (const QScreen* screen : QGuiApplication::screens()) all.append(of(*screen));
        return all;
    }
    std::optional<Screen> mainScreen() const override {
        if (!hasScreens()) return std::nullopt;
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (!primary) return std::nullopt;
        return of(*primary);
    }
    QPoint pointer() const override { return hasScreens() ? QCursor::pos() : QPoint(); }

private:
    static Screen of(const QScreen& screen) { return {screen.geometry(), screen.availableGeometry()}; }
};

}  // namespace

const AssistScreens& AssistScreens::desktop() {
    static const DesktopScreens screens;
    return screens;
}

}  // namespace quenmar
