#include "app/extensions/ExtensionsViewController.h"

#include "app/extensions/ExtensionCatalog.h"
#include "app/extensions/core/CapacityHistory.h"
#include "app/ui/SettingsContentNotices.h"
#include "common/DeliverOn.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quenmar {

ExtensionsViewController::ExtensionsViewController(std::shared_ptr<ExtensionRuns> runner,
                                                   platform::Preferences& defaults, QObject* parent)
    : QObject(parent), runner_(std::move(runner)), defaults_(defaults) {
    look_.historyDays = CapacityHistory::storedDays(defaults_);
}

void ExtensionsViewController::setView(ExtensionsPageView* view) {
    view_ = view;
    // Panes belong to the page that made them.
    opened_.clear();
    push();
}

QStringList ExtensionsViewController::unsavedWork() const {
    QStringList lost;
    for (const ExtensionHelpPanel* panel : opened_) {
        if (const std::optional<QString> held = panel->unsavedWork()) lost << *held;
    }
    return lost;
}

QList<int> ExtensionsViewController::tileRows(int count, double width, double tile, double spacing) {
    QList<int> rows;
    if (count < 1) return rows;
    const int fit = std::max(1, static_cast<int>(std::floor((width + spacing) / (tile + spacing))));
    const int rowCount = static_cast<int>(std::ceil(static_cast<double>(count) / fit));
    const int perRow = static_cast<int>(std::ceil(static_cast<double>(count) / rowCount));
    for (int remaining = count; remaining > 0; remaining -= rows.back())
        rows.append(std::min(remaining, perRow));
    return rows;
}

ExtensionTileLook ExtensionsViewController::tileLook(const ExtensionDescription& entry) {
    const QString count = entry.sources.isEmpty()
                              ? QStringLiteral("none yet")
                              : QString::number(entry.sources.size()) + QStringLiteral(" configured");
    return {entry.command, entry.label, count, entry.summary};
}

void ExtensionsViewController::reload() {
    const std::int64_t token = catalogueReads_.bump();
    unanswered_ = token;
    if (catalogue_.isEmpty()) {
        catalogueNote_ = ui::StatusText{QStringLiteral("Loading extensions…"), ui::Tone::secondary};
        applyCatalogueNote();
    }
    // Nobody can stop the read, so the page stops waiting for it; a late answer is still taken.
    QTimer::singleShot(catalogueDeadline, this, [this, token] {
        if (unanswered_ != token || !catalogueReads_.isCurrent(token)) return;
        catalogueNote_ = ui::StatusText{QStringLiteral("The engine did not list its extensions in time. Open "
                                                       "this tab again to try once more."),
                                        ui::Tone::red};
        applyCatalogueNote();
    });
    ExtensionCatalog::state(
        *runner_, deliverOn(this, [this, token](Result<ExtensionCatalogState, ExtensionRunError> result) {
            if (!catalogueReads_.isCurrent(token)) return;
            unanswered_.reset();
            if (result) {
                catalogue_ = result->list;
                catalogueNote_.reset();
                rebuildTiles();
                emit catalogueRead(*result);
            } else {
                catalogueNote_ = ui::StatusText{
                    QStringLiteral("Could not read the list of extensions: ") + result.error().message(),
                    ui::Tone::red};
                applyCatalogueNote();
            }
            if (shown_ && shown_->panel) shown_->panel->refreshIfStale(panelMustRefresh ? 0 : 2);
            panelMustRefresh = false;
        }));
}

void ExtensionsViewController::applyCatalogueNote() {
    if (shown_) {
        look_.noteShown = false;
    } else if (catalogueNote_) {
        look_.noteShown = true;
        look_.note = *catalogueNote_;
    } else if (!catalogue_.isEmpty()) {
        look_.noteShown = false;
    } else {
        look_.noteShown = true;
        look_.note = {QStringLiteral("No extensions are available in this build.")};
    }
    push();
    postNeedsFit();
}

void ExtensionsViewController::rebuildTiles() {
    const double width = std::max(view_ ? view_->pageWidth() : 0.0, pageLeastWidth) - pageInsets;
    tiledWidth_ = width;
    // A tile only for a word a pane is registered for, and one per word: whatever else the engine lists
    // could not be opened, and a long list would cost a widget per entry.
    tileEntries_.clear();
    QSet<QString> tiled;
    for (qsizetype i = 0; i < catalogue_.size(); ++i) {
        const QString& command = catalogue_.at(i).command;
        if (!view_ || !view_->opensPane(command) || tiled.contains(command)) continue;
        tiled.insert(command);
        tileEntries_.append(i);
    }
    const QList<int> rows = tileRows(static_cast<int>(tileEntries_.size()), width, tileWidth, tileSpacing);
    QList<ExtensionTileLook> tiles;
    for (const qsizetype i : std::as_const(tileEntries_)) tiles.append(tileLook(catalogue_.at(i)));
    if (view_) view_->showTiles(rows.isEmpty() ? QList<ExtensionTileLook>{} : tiles, rows);
    applyCatalogueNote();
}

void ExtensionsViewController::pageResized() {
    if (!view_ || catalogue_.isEmpty()) return;
    const double width = std::max(view_->pageWidth(), pageLeastWidth) - pageInsets;
    if (std::abs(width - tiledWidth_) > 1) rebuildTiles();
}

void ExtensionsViewController::open(int tileIndex) {
    if (tileIndex < 0 || tileIndex >= tileEntries_.size() || !view_) return;
    const ExtensionDescription entry = catalogue_.at(tileEntries_.at(tileIndex));
    hideShownPane();
    const std::optional<ExtensionHelpPanel*> pane = view_->embedPane(entry.command);
    if (!pane) {
        push();
        return;
    }
    shown_ = Shown{*pane};
    if (shown_->panel && !opened_.contains(shown_->panel)) opened_.append(shown_->panel);
    if (shown_->panel) {
        shown_->panel->showStaticHelp(static_cast<int>(entry.sources.size()));
        shown_->panel->refreshIfStale(30);
    }
    look_.heading = entry.label;
    look_.pickerShown = false;
    look_.backShown = true;
    applyCatalogueNote();
}

void ExtensionsViewController::hideShownPane() {
    if (!shown_) return;
    if (shown_->panel) shown_->panel->panelWasHidden();
    if (view_) view_->removePane();
    shown_.reset();
}

void ExtensionsViewController::showPicker() {
    hideShownPane();
    look_.heading = title;
    look_.pickerShown = true;
    look_.backShown = false;
    applyCatalogueNote();
    reload();
    postNeedsFit();
}

void ExtensionsViewController::historyTyped(const QString& text) {
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = leadingNumber.match(text);
    bool ok = false;
    const qint64 days = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
    // A number too long for 64 bits is as far above 90 as it gets.
    storeHistory(ok ? days : (match.hasMatch() && !match.captured(1).startsWith(u'-') ? 90 : 0));
}

void ExtensionsViewController::storeHistory(qint64 days) {
    look_.historyDays = CapacityHistory::store(defaults_, days);
    push();
}

void ExtensionsViewController::push() {
    if (view_) view_->apply(look_);
}

void ExtensionsViewController::postNeedsFit() {
    if (view_) ui::SettingsContentNotices::center().postNeedsFit(view_->poster());
}

}  // namespace quenmar
