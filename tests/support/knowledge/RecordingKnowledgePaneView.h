#pragma once

// The knowledge pane as its controller drives it, recorded: what each part shows last, and the menus
// popped up. Tests press buttons and pick menu items through the recorded actions.

#include "app/knowledge/KnowledgeEmbeddingsModel.h"
#include "app/knowledge/KnowledgePaneView.h"

#include <QMap>
#include <QObject>

#include <optional>

namespace quenmar::testing {

class RecordingKnowledgePaneView final : public KnowledgePaneView {
public:
    struct PoppedMenu {
        KnowledgeButton under;
        KnowledgeMenu menu;
    };

    void setActions(Actions given) override { actions = std::move(given); }
    KnowledgeEmbeddingsModel& embeddings() override { return embeddingsModel; }
    void showRows(const QStringList& given, int selectedRow) override {
        rows = given;
        selected = selectedRow;
    }
    void setListHeight(int points) override { listHeight = points; }
    void showDetail(const QString& text) override { detail = text; }
    void showStatus(const ui::StatusText& line) override { status = line; }
    void showButton(KnowledgeButton button, const ui::ControlLook& look) override { buttons[button] = look; }
    void showActionNote(const QString& text) override { actionNote = text; }
    void showProgress(const KnowledgeProgressLook& look) override { progress = look; }
    void popUpMenu(KnowledgeButton under, const KnowledgeMenu& menu) override { menus.append({under, menu}); }
    QObject* windowObject() override { return &window; }
    WorkPresence presence() const override { return presenceNow; }

    // The user selects a row, as the list reports it.
    void selectRow(int row) {
        selected = row;
        actions.select(row);
    }
    // The last menu's entry titled `title`; fails the test when there is none.
    const KnowledgeMenuEntry* entry(const QString& title) const;
    // Picks the last menu's entry titled `title` when it is enabled; whether it was.
    bool pick(const QString& title);

    Actions actions;
    KnowledgeEmbeddingsModel embeddingsModel;
    QStringList rows;
    int selected = -1;
    int listHeight = 0;
    QString detail;
    ui::StatusText status;
    QMap<KnowledgeButton, ui::ControlLook> buttons;
    QString actionNote;
    KnowledgeProgressLook progress;
    QList<PoppedMenu> menus;
    QObject window;
    WorkPresence presenceNow;
};

}  // namespace quenmar::testing
