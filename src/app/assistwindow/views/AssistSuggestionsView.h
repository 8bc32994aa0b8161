#pragma once

// The small floating list above the Assist composer that offers the "/" commands, or the arguments of the
// command being typed. It shows what its owner gives it, keeps one row selected (kept in view), and hands
// the selected suggestion to `onTake` when the user takes it by key or by click. It decides nothing about
// the text. Hidden until it has something to show; its owner gives it its width and its bottom edge, and
// it keeps that bottom edge when its height changes.
//
//   list->onTake = [this](const AssistSuggestion& s) { take(s); };
//   list->showSuggestions(AssistCommandSuggestions::suggestions(text, extensions));

#include "app/assistwindow/core/AssistCommandSuggestions.h"
#include "platform/Preferences.h"

#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace quenmar {

class SuggestionRow;

class AssistSuggestionsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 24;
    static constexpr int kVisibleRows = 12;
    static constexpr int kInset = 4;

    // The accent of the selected row is read from `defaults` whenever it is painted.
    explicit AssistSuggestionsView(const platform::Preferences& defaults, QWidget* parent = nullptr);

    // Shows the suggestions; an empty list dismisses. The selection survives a refinement of the list
    // (clamped to it) unless its row is not a preferred first choice and another row is.
    void showSuggestions(const QList<AssistSuggestion>& suggestions);
    // Hides the list, forgets the suggestions and starts the selection again at the first row.
    void dismiss();
    // Moves the selection by `step` rows, wrapping around; nothing while hidden or empty.
    void moveSelection(int step);
    // Hands the selected suggestion to `onTake`; false (and nothing handed) while hidden, empty, or when
    // the selected suggestion cannot be taken (no completion).
    bool takeSelection();
    // Repaints the rows in the current accent.
    void refreshAccent();

    bool isShowing() const { return !isHidden() && !suggestions_.isEmpty(); }
    const QList<AssistSuggestion>& suggestions() const { return suggestions_; }
    int selected() const { return selected_; }
    const QList<SuggestionRow*>& rows() const { return rows_; }
    QScrollArea* scroller() const { return scroller_; }

    std::function<void(const AssistSuggestion&)> onTake;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void removeRows();
    void markSelection();
    void revealSelection();
    void placeContents();

    const platform::Preferences& defaults_;
    QScrollArea* scroller_;
    QWidget* document_;
    QList<SuggestionRow*> rows_;
    QList<AssistSuggestion> suggestions_;
    int selected_ = 0;
};

// One suggestion: its title in monospaced type, its detail after it.
class SuggestionRow final : public QWidget {
    Q_OBJECT

public:
    SuggestionRow(const AssistSuggestion& suggestion, const platform::Preferences& defaults, QWidget* parent);

    const QString& title() const { return title_; }
    const QString& detail() const { return detail_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    // Called on a press in the row.
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const platform::Preferences& defaults_;
    QString title_;
    QString detail_;
    bool selected_ = false;
};

}  // namespace quenmar
