#pragma once

// The Extensions tab's page: heading with the back button, the introduction, the tiles, the forecast-history
// row, the catalogue note and the shown pane. Passive: `ExtensionsViewController` decides; the panes come
// from factories the window registers per command word, each made on its first opening and kept. A pane
// whose size policy grows vertically is given the height its frame leaves it.

#include "app/extensions/ExtensionsPageView.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace quenmar {

class ExtensionTile;
class ExtensionsViewController;

class ExtensionsPage final : public QWidget, public ExtensionsPageView {
    Q_OBJECT

public:
    struct Pane {
        QWidget* widget = nullptr;
        ExtensionHelpPanel* panel = nullptr;  // none for a pane outside the help protocol
    };
    // Makes a pane inside `parent` (the page owns it afterwards).
    using PaneFactory = std::function<Pane(QWidget* parent)>;

    explicit ExtensionsPage(ExtensionsViewController& controller, QWidget* parent = nullptr);

    void setPaneFactory(const QString& command, PaneFactory factory);
    // The pane made for `command`, if it was opened once.
    QWidget* paneWidget(const QString& command) const;

    void apply(const ExtensionsPageLook& look) override;
    void showTiles(const QList<ExtensionTileLook>& tiles, const QList<int>& rows) override;
    std::optional<ExtensionHelpPanel*> embedPane(const QString& command) override;
    bool opensPane(const QString& command) const override { return factories_.contains(command); }
    void removePane() override;
    double pageWidth() const override;
    QObject* poster() override { return this; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Shown as its window opens, or entered as a tab (by Ctrl+Tab, Ctrl+PageDown or a click), the page
    // starts at its first tile, also when the tiles come later; a tab chosen with the arrows on the focused
    // tab bar leaves the focus there.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColours();
    // An arrow key on a tile: the focus goes to its neighbour in the grid, if it has one that way.
    void moveFocusFrom(ExtensionTile* tile, int key);
    ExtensionTile* tileOf(const QString& command) const;
    // The pane's first control in Tab order, or null when it has none that takes the keyboard. A list
    // without rows is passed over: typing there does nothing, and the form below it is where to begin.
    QWidget* firstTabStopOf(QWidget* pane) const;
    // The first tile takes the focus the page opened with, once there are tiles, unless the person has
    // put the focus somewhere since.
    void focusFirstTileIfWanted();
    // Before the tiles come, the keyboard of a page just entered waits on the window's tab bar.
    void awaitTilesOnTheTabBar();
    void showHistoryRow();

    ExtensionsViewController& controller_;
    QHash<QString, PaneFactory> factories_;
    QHash<QString, Pane> panes_;
    QWidget* shownPane_ = nullptr;

    QLabel* heading_;
    QPushButton* back_;
    QLabel* subtitle_;
    QWidget* picker_;
    QVBoxLayout* pickerRows_;
    QList<QList<ExtensionTile*>> grid_;   // the tiles shown, row by row
    QList<ExtensionTileLook> tileLooks_;  // what they show, and in which rows
    QList<int> tileRows_;
    QWidget* historyRow_;
    QSpinBox* history_;
    QLabel* historyNote_;
    QLabel* note_;
    ui::Tone noteTone_ = ui::Tone::secondary;
    QWidget* container_;
    QVBoxLayout* containerLayout_;
    bool firstTileWanted_ = false;
    bool walkingTabs_ = false;  // an arrow key on a tab bar is being handled
    QPointer<QWidget> focusAtOpening_;
};

}  // namespace quenmar
