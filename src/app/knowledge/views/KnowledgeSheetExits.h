#pragma once

// The ways out of a knowledge sheet (website, Confluence), in one place for both: Close and the window
// manager's close, and Escape. Nothing typed is lost without a word: over what was typed and not taken,
// Close and the window manager's close ask first (Discard, or Cancel to go on typing) and Escape keeps the
// sheet and says why on its message line, told at every press; while a run or a save is under way the sheet
// stays and its message line says why.
//
//   exits_.escape(Model::whyEscapeStays(*session_), session_->message(), [this] { sync(); }, close);
//   messageLabel->setStatus(exits_.note().over(look.message));

#include "app/knowledge/KnowledgeSheetEscapeNote.h"
#include "app/ui/Dialogs.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quenmar {

namespace ui {
class StatusLine;
}

class KnowledgeSheetExits {
public:
    // The sheet's content (the questions go on its window) and its message line.
    KnowledgeSheetExits(QWidget& sheet, ui::StatusLine& messageLine, ui::Dialogs& dialogs)
        : sheet_(&sheet), messageLine_(messageLine), dialogs_(dialogs) {}

    // What Escape said, standing over the session's message until the person acts again.
    KnowledgeSheetEscapeNote& note() { return note_; }

    // Escape: `close` where nothing holds the sheet (`why` none), else `why` on the message line over the
    // session's `message`, shown by `sync`.
    void escape(const std::optional<QString>& why, const QString& message, const std::function<void()>& sync,
                const std::function<void()>& close);
    // Close, the button or the window manager's: asks `question` over the sheet first where it has one, and
    // closes through `close` on Discard, which runs only if `mayClose` still holds then.
    void close(const std::optional<ui::Alert>& question, std::function<bool()> mayClose,
               std::function<void()> close);

private:
    QPointer<QWidget> sheet_;
    ui::StatusLine& messageLine_;
    ui::Dialogs& dialogs_;
    KnowledgeSheetEscapeNote note_;
    // The close question is open: a second close asks nothing more.
    bool asking_ = false;
};

}  // namespace quenmar
