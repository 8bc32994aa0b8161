#pragma once

// The Knowledge pane of the Extensions tab, as drawn: an introduction, the Embeddings block, the list of
// sources, the selected source's detail, a wrapping row of action buttons with the reasons some cannot be
// used, the progress row of a running load and the status line. The list takes the height the pane is
// given beyond what it needs, up to all its rows. Passive: KnowledgeViewController decides everything it
// shows through KnowledgePaneView, and every click goes back to it.

#include "app/knowledge/KnowledgePaneView.h"
#include "app/ui/views/FocusReturn.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QMenu;
class QPushButton;

namespace quenmar {

class KnowledgeEmbeddingsView;

namespace ui {
class FlowRow;
class SpinningIndicator;
class StatusLine;
}  // namespace ui

class KnowledgePaneWidget final : public QWidget, public KnowledgePaneView {
    Q_OBJECT

public:
    explicit KnowledgePaneWidget(QWidget* parent = nullptr);
    ~KnowledgePaneWidget() override;

    QSize sizeHint() const override;

    void setActions(Actions actions) override;
    KnowledgeEmbeddingsModel& embeddings() override;
    void showRows(const QStringList& rows, int selected) override;
    void setListHeight(int points) override;
    void showDetail(const QString& text) override;
    void showStatus(const ui::StatusText& status) override;
    void showButton(KnowledgeButton button, const ui::ControlLook& look) override;
    void showActionNote(const QString& text) override;
    void showProgress(const KnowledgeProgressLook& progress) override;
    void popUpMenu(KnowledgeButton under, const KnowledgeMenu& menu) override;
    QObject* windowObject() override;
    WorkPresence presence() const override;

    // Keeps the controller that drives this view; it goes before the view's widgets do.
    void keepController(std::unique_ptr<QObject> controller);

    // The menu popped up last, while it is open (tests pick from it).
    QMenu* openMenu() const;

    // Builds the menu for `entries`: an item per entry, and under a disabled one with a reason a disabled,
    // indented line in small secondary text holding it.
    static QMenu* buildMenu(const KnowledgeMenu& entries, QWidget* parent);

private:
    class SourceList;

    QPushButton* addButton(KnowledgeButton button, const char* name, const QString& title,
                           const QString& toolTip);
    void call(const std::function<void()>& action) const;

    Actions actions_;
    QLabel* intro_ = nullptr;
    QLabel* gettingStarted_ = nullptr;
    KnowledgeEmbeddingsView* embeddings_ = nullptr;
    SourceList* list_ = nullptr;
    QLabel* detail_ = nullptr;
    QMap<KnowledgeButton, QPushButton*> buttons_;
    ui::FlowRow* flowRow_ = nullptr;
    QLabel* actionNote_ = nullptr;
    QWidget* progressRow_ = nullptr;
    ui::SpinningIndicator* spinner_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    ui::StatusLine* status_ = nullptr;
    QPointer<QMenu> menu_;
    ui::FocusReturn focus_;
    // Last: destroyed first, while the view is whole.
    std::unique_ptr<QObject> controller_;
};

}  // namespace quenmar
