#pragma once

// The tab bar of a tab group window: closable tabs whose titles are shown as written, and whose close
// buttons a screen reader finds. Qt's own reading of a bar lists only its tabs (and its scroll buttons), so
// the × of each tab, which closes it without bringing it forward first, was out of a reader's reach. Here
// the bar reads as each tab followed by its close button, named after the tab and its place ("Close New
// conversation, tab 2 of 3"), so that tabs of the same title keep their buttons apart.
//
// A tab gives way to its neighbours down to the first kKeptCharacters characters of its title (its whole
// title when that is shorter), enough to tell conversations that begin alike apart; tabs that do not fit
// then scroll (the bar's host turns its scroll buttons on). The whole title is the tab's tool tip and its
// name to a screen reader.

#include <QTabBar>

namespace quenmar {

class AssistTabBar final : public QTabBar {
    Q_OBJECT

public:
    static constexpr int kKeptCharacters = 20;

    explicit AssistTabBar(QWidget* parent = nullptr);

    // Inserts a tab titled `title` (outside text: shown literally, whole in its tool tip).
    void insertTitledTab(int index, const QString& title);
    void setTitle(int index, const QString& title);
    // The title as the tab shows it, without the doubling that keeps "&" from marking a shortcut letter.
    QString shownTitle(int index) const;
    // What the tab has room to draw of its title: the title, or its beginning ended by "…".
    QString visibleTitle(int index) const;
    // The close button of tab `index`; null when it has none.
    QWidget* closeButton(int index) const;

protected:
    QSize minimumTabSizeHint(int index) const override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    // Every close button named after its tab and the tab's place, which change as tabs come, go and move.
    void nameCloseButtons();
};

}  // namespace quenmar
