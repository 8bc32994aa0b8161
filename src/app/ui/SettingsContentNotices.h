#pragma once

// The two announcements that make the settings window follow its content. A view inside the window that
// changed what it shows posts `settingsContentNeedsFit` (the window refits at once); the scroll content of a
// tab posts `settingsContentDidResize` when its content's size changed (the window refits on the next turn of
// the event loop). Each carries the posting view; the window ignores posters that are not inside it. Main
// thread only.

#include <QObject>
#include <QString>

namespace quenmar::ui {

class SettingsContentNotices final : public QObject {
    Q_OBJECT

public:
    static inline const QString needsFitName = QStringLiteral("QuenmarSettingsContentNeedsFit");
    static inline const QString didResizeName = QStringLiteral("QuenmarSettingsContentDidResize");

    // The application's notices; made on first use.
    static SettingsContentNotices& center();

    void postNeedsFit(QObject* poster) { emit settingsContentNeedsFit(poster); }
    void postDidResize(QObject* poster) { emit settingsContentDidResize(poster); }

signals:
    void settingsContentNeedsFit(QObject* poster);
    void settingsContentDidResize(QObject* poster);

private:
    SettingsContentNotices() = default;
};

}  // namespace quenmar::ui
