#pragma once

// The rows of the sidebar: a conversation tab (busy mark, title with its inline rename field, close
// button) and a group header (disclosure button and name). Rows are pooled by the sidebar and configured
// with an entry again and again; their actions call the handlers of the entry they last showed.

#include "app/assistwindow/AssistSidebarEntry.h"
#include "platform/Preferences.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QMenu;
class QToolButton;

namespace quenmar {

class AssistElidingLabel;

// A filled oval in the accent's graphic colour.
class AssistSidebarMark final : public QWidget {
    Q_OBJECT

public:
    AssistSidebarMark(platform::Preferences& defaults, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::Preferences& defaults_;
};

class AssistSidebarRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 28;

    AssistSidebarRow(platform::Preferences& defaults, QWidget* parent = nullptr);

    void configure(const AssistSidebarItem& item);
    // Shows the edit field over the title, all of it selected; nothing while it is shown.
    void beginEditing();
    bool isEditing() const;

    std::function<void()> onEditingEnded;

    // For the sidebar and tests.
    const std::optional<AssistSidebarItem>& item() const { return item_; }
    bool isSelectedRow() const { return selected_; }
    AssistSidebarMark* mark() const { return mark_; }
    AssistElidingLabel* titleLabel() const { return title_; }
    QLineEdit* editor() const { return editor_; }
    QToolButton* closeButton() const { return close_; }
    QMenu* menu() const { return menu_; }
    void select();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutParts();
    void commitEditing();
    void endEditing();
    void rebuildMenu();

    platform::Preferences& defaults_;
    AssistSidebarMark* mark_ = nullptr;
    AssistElidingLabel* title_ = nullptr;
    QLineEdit* editor_ = nullptr;
    QToolButton* close_ = nullptr;
    QMenu* menu_ = nullptr;
    std::optional<AssistSidebarItem> item_;
    bool selected_ = false;
    bool indented_ = false;
};

class AssistSidebarGroupRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 28;

    AssistSidebarGroupRow(platform::Preferences& defaults, QWidget* parent = nullptr);

    void configure(const AssistSidebarGroupItem& item);
    void toggle();

    const std::optional<AssistSidebarGroupItem>& item() const { return item_; }
    QToolButton* disclosure() const { return disclosure_; }
    AssistElidingLabel* nameLabel() const { return name_; }
    QMenu* menu() const { return menu_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();

    platform::Preferences& defaults_;
    QToolButton* disclosure_ = nullptr;
    AssistElidingLabel* name_ = nullptr;
    QMenu* menu_ = nullptr;
    std::optional<AssistSidebarGroupItem> item_;
};

}  // namespace quenmar
