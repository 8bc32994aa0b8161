#include "app/shell/views/TrayStatusItem.h"

#include "app/ui/LiteralText.h"
#include "app/ui/MenuBarIcon.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPalette>

namespace quenmar {

TrayStatusItem::TrayStatusItem(StatusMenuActions actions, TrayGlyphColours colours, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {
    // Shown first: showing sends the request to be docked, which the menu need not hold back.
    qApp->installEventFilter(this);
    // The tray around the icon can be seen once the tray host has docked it and drawn itself beside it, a
    // moment after the icon was shown or a new tray host took over: it is looked at again for a few
    // seconds then, since neither the docking nor the drawing is announced.
    lookAgain_.setInterval(kLookInterval);
    connect(&lookAgain_, &QTimer::timeout, this, [this] {
        if (++looks_ >= kLooks) lookAgain_.stop();
        repaintGlyph();
    });
    followColours(colours);
    tray_.show();
    menu_.setObjectName(QStringLiteral("statusMenu"));
    // No item shows a key: the tray's menu belongs to no window, so a shortcut listed there could never fire.
    // Each item calls the action in force when it is chosen (see setActions).
    using Action = std::function<void()> StatusMenuActions::*;
    const auto add = [this](const QString& title, Action action, const QString& name) {
        QAction* item = menu_.addAction(title);
        item->setObjectName(name);
        connect(item, &QAction::triggered, this, [this, action] {
            if (actions_.*action) (actions_.*action)();
        });
        return item;
    };
    add(QStringLiteral("Rewrite Selection…"), &StatusMenuActions::showRewritePanel,
        QStringLiteral("showRewritePanel"));
    add(QStringLiteral("Summarize Document…"), &StatusMenuActions::summarizeDocument,
        QStringLiteral("summarizeDocument"));
    const std::pair<QString, AssistTask> tasks[] = {
        {QStringLiteral("Explain / Ask…"), AssistTask::explain},
        {QStringLiteral("Draft a Reply…"), AssistTask::draftReply},
        {QStringLiteral("Translate Selection…"), AssistTask::translate}};
    for (const auto& [title, task] : tasks) {
        QAction* item = menu_.addAction(title);
        item->setObjectName(QStringLiteral("runAssistTask-") + rawValue(task));
        item->setData(rawValue(task));
        connect(item, &QAction::triggered, this, [this, task = task] {
            if (actions_.runAssistTask) actions_.runAssistTask(task);
        });
    }
    menu_.addSeparator();
    update_ = add(QString(), &StatusMenuActions::openDownloadPage, QStringLiteral("openDownloadPage"));
    update_->setVisible(false);
    add(QStringLiteral("About Quenmar"), &StatusMenuActions::showAbout, QStringLiteral("showAbout"));
    add(QStringLiteral("Settings…"), &StatusMenuActions::showSettings, QStringLiteral("showSettings"));
    extensions_ = add(QStringLiteral("Extensions…"), &StatusMenuActions::showExtensions,
                      QStringLiteral("showExtensions"));
    extensions_->setVisible(false);
    add(QStringLiteral("Install Command Line Tool…"), &StatusMenuActions::installCommandLineTool,
        QStringLiteral("installCommandLineTool"));
    menu_.addSeparator();
    add(QStringLiteral("Quit Quenmar"), &StatusMenuActions::quit, QStringLiteral("quitApplication"));

    tray_.setContextMenu(&menu_);
    tray_.setToolTip(QStringLiteral("Quenmar"));
    // A left click opens the menu too, as a menu-bar item would.
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) popUp();
    });
}

void TrayStatusItem::setActions(StatusMenuActions actions) {
    actions_ = std::move(actions);
}

void TrayStatusItem::followColours(TrayGlyphColours colours) {
    for (QObject* source : {static_cast<QObject*>(trayColours_), static_cast<QObject*>(appearance_)}) {
        if (source) disconnect(source, nullptr, this, nullptr);
    }
    trayColours_ = colours.tray;
    appearance_ = colours.appearance;
    if (trayColours_)
        connect(trayColours_, &platform::TrayColors::changed, this, &TrayStatusItem::lookAtTray);
    if (appearance_)
        connect(appearance_, &platform::Appearance::changed, this, &TrayStatusItem::repaintGlyph);
    lookAtTray();
}

void TrayStatusItem::lookAtTray() {
    looks_ = 0;
    lookAgain_.start();
    repaintGlyph();
}

TrayStatusItem::~TrayStatusItem() {
    qApp->removeEventFilter(this);
    tray_.hide();
}

bool TrayStatusItem::eventFilter(QObject* watched, QEvent* event) {
    // The palette is the last of what the glyph's colour may follow.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) repaintGlyph();
    return QObject::eventFilter(watched, event);
}

QColor TrayStatusItem::glyphColour() const {
    if (trayColours_) {
        if (const std::optional<QColor> foreground = trayColours_->foreground()) return *foreground;
        // A tray that publishes no colours is looked at: a light panel under a dark desktop style gets a
        // black glyph, as its own icons are.
        if (const std::optional<QColor> panel = trayColours_->backgroundAround(tray_.geometry()))
            return panel->lightnessF() >= 0.5 ? Qt::black : Qt::white;
    }
    // Panels follow the desktop's style, which need not be the application's palette.
    switch (appearance_ ? appearance_->colorScheme() : platform::ColorScheme::unknown) {
        case platform::ColorScheme::dark:
            return Qt::white;
        case platform::ColorScheme::light:
            return Qt::black;
        case platform::ColorScheme::unknown:
            break;
    }
    return QApplication::palette().color(QPalette::WindowText);
}

void TrayStatusItem::repaintGlyph() {
    const QColor colour = glyphColour();
    // Looked at often while docking: drawn only when it changes.
    if (colour == drawnColour_ && busy_ == drawnBusy_ && !tray_.icon().isNull()) return;
    drawnColour_ = colour;
    drawnBusy_ = busy_;
    tray_.setIcon(ui::MenuBarIcon::make(colour, busy_ ? 0.65 : 1.0));
}

void TrayStatusItem::setToolTip(const QString& text) {
    tray_.setToolTip(ui::literalToolTip(text));
}

void TrayStatusItem::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    repaintGlyph();
}

void TrayStatusItem::setExtensionsVisible(bool visible) {
    extensions_->setVisible(visible);
}

void TrayStatusItem::setUpdateItem(const QString& title, bool visible) {
    // The title carries the version a server sent.
    update_->setText(ui::literalMenuText(title));
    update_->setVisible(visible && !title.isEmpty());
}

void TrayStatusItem::popUp() {
    menu_.popup(QCursor::pos());
    menu_.activateWindow();
}

}  // namespace quenmar
