#pragma once

// The Extensions tab: the engine's catalogue as tiles, a tile opening the pane of its system, the
// forecast-history setting, and the help protocol that keeps the shown pane's list fresh. Decisions only;
// the page is an `ExtensionsPageView`. Main thread.

#include "app/engine/ExtensionRuns.h"
#include "app/extensions/ExtensionsPageView.h"
#include "app/extensions/core/ExtensionCatalogState.h"
#include "app/extensions/core/ExtensionDescription.h"
#include "app/extensions/core/RequestGeneration.h"
#include "app/ui/StatusText.h"
#include "platform/Preferences.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace quenmar {

class ExtensionsViewController final : public QObject {
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("Extensions");
    static inline const QString subtitle = QStringLiteral(
        "Systems Quenmar may read while it answers. Everything here is read-only, and every query is "
        "checked before it runs.");
    static inline const QString historyToolTip = QStringLiteral(
        "How many days of history Quenmar reads to forecast when disks fill and how much headroom is left. "
        "Longer shows weekly cycles; each day is more points to read. Questions keep their own 7-day "
        "window.");
    ExtensionsViewController(std::shared_ptr<ExtensionRuns> runner, platform::Preferences& defaults,
                             QObject* parent = nullptr);

    // The page is made by the window after the controller; it starts no engine read.
    void setView(ExtensionsPageView* view);

    void reload();
    // Opens the pane of the tile at `tileIndex` (of the tiles last shown).
    void open(int tileIndex);
    void showPicker();
    void historyStepped(qint64 days) { storeHistory(days); }
    // The field's text as the user committed it: its leading whole number, no number counting as 0.
    void historyTyped(const QString& text);
    // After the page was laid out at a new width.
    void pageResized();

    // How long a catalogue read is waited for before the page says it did not come.
    std::chrono::milliseconds catalogueDeadline{30000};

    // Set by the settings window each time it is shown: the next catalogue answer re-reads the shown pane.
    bool panelMustRefresh = false;

    const QList<ExtensionDescription>& catalogue() const { return catalogue_; }
    // The main runner, which every pane is made with.
    const std::shared_ptr<ExtensionRuns>& runner() const { return runner_; }
    bool isShowingPane() const { return shown_.has_value(); }
    // What quitting now would lose in the panes opened so far, shown or not (a form typed in and not
    // saved), a line each in the order they were first opened.
    QStringList unsavedWork() const;
    const ExtensionsPageLook& look() const { return look_; }

    // The page's measures at the default font, which the tiles are laid out in: the page is at least
    // `pageLeastWidth` wide, its tiles stand `pageInsets` narrower (half of it on each side), each tile is
    // `tileWidth` wide and `tileSpacing` from the next.
    static constexpr double pageLeastWidth = 560;
    static constexpr double pageInsets = 40;
    static constexpr double tileWidth = 150;
    static constexpr double tileSpacing = 12;

    // Balanced rows of tiles: how many tiles each row holds.
    static QList<int> tileRows(int count, double width, double tile, double spacing);
    static ExtensionTileLook tileLook(const ExtensionDescription& entry);

signals:
    // A catalogue read was applied (every one, changed or not: the application may have read another list
    // in between). The application's copy of the catalogue, its policy state and the Assist windows' chips
    // and "/" commands follow it.
    void catalogueRead(const ExtensionCatalogState& state);

private:
    struct Shown {
        ExtensionHelpPanel* panel;  // null for a pane outside the help protocol
    };

    void storeHistory(qint64 days);
    void applyCatalogueNote();
    void rebuildTiles();
    void hideShownPane();
    void push();
    void postNeedsFit();

    std::shared_ptr<ExtensionRuns> runner_;
    platform::Preferences& defaults_;
    ExtensionsPageView* view_ = nullptr;
    QList<ExtensionDescription> catalogue_;
    QList<qsizetype> tileEntries_;  // the catalogue's entries that have a tile, in the tiles' order
    RequestGeneration catalogueReads_;
    std::optional<std::int64_t> unanswered_;  // the read waited for
    std::optional<ui::StatusText> catalogueNote_;
    std::optional<Shown> shown_;
    // Every pane of the help protocol opened so far: the page keeps them, with what they hold.
    QList<ExtensionHelpPanel*> opened_;
    double tiledWidth_ = 0;
    ExtensionsPageLook look_;
};

}  // namespace quenmar
