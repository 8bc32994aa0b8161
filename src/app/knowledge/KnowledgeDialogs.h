#pragma once

// Every question the knowledge pane asks goes through one record of callbacks; the pane never opens a panel
// or an alert itself. The application's record (knowledge/views) is synchronous: each question runs modally
// and returns the answer, the event loop running meanwhile (so reads may land while a question is open).
// The two sheets return as soon as they are shown and report their closing through `close`. Tests use a
// scripted record (tests/support/knowledge). Main thread only.
//
// A cancelled question answers none (or false); the asking action then ends without a message. The texts
// of the questions are in KnowledgeQuestions.h.

#include "app/knowledge/KnowledgeQuestions.h"
#include "app/knowledge/core/KnowledgeChangeCommands.h"
#include "app/knowledge/core/KnowledgeDocumentLinks.h"
#include "app/knowledge/core/KnowledgeRebuildPlan.h"
#include "app/knowledge/core/KnowledgeSource.h"
#include "app/knowledge/core/UnverifiedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace quenmar {

class KnowledgeConfluenceSession;
class KnowledgeWebsiteSession;

struct KnowledgeDialogs {
    // Shows the session's website sheet over the parent's window (null: a window of its own) and returns
    // at once. The sheet invalidates the session when it closes and then calls `close`.
    std::function<void(std::shared_ptr<KnowledgeWebsiteSession> session, QObject* parent,
                       std::function<void()> close)>
        website;
    // The same for the Confluence sheet.
    std::function<void(std::shared_ptr<KnowledgeConfluenceSession> session, QObject* parent,
                       std::function<void()> close)>
        confluence;
    // One file, with the message; `extensions` (without dots) restrict the choice, empty: any file.
    std::function<std::optional<QString>(const QString& message, const QStringList& extensions)> openFile;
    // Folders and files in one choice (FilesAndFoldersChooser), split by KnowledgeQuestions::chosenRoots.
    std::function<std::optional<KnowledgeDocumentRoots>(const QString& message)> chooseDocuments;
    // A text field holding `initial` under the title and message; "Add" answers the text with spaces and
    // tabs trimmed at both ends (it may be empty).
    std::function<std::optional<QString>(const QString& initial, const QString& title,
                                         const QString& message)>
        askName;
    // One check box per offered PostgreSQL version; "Build" answers the checked ones in order (maybe none).
    std::function<std::optional<QStringList>(const QStringList& existing)> chooseVersions;
    // The central store's form (the store sheet), opened holding `draft`, the keyboard in its first field;
    // "Add" answers KnowledgeQuestions::storeForm of it. However the question ends, `draft` is left holding
    // what the sheet held, so that nothing typed is lost by Cancel, Escape or the window manager's close.
    std::function<std::optional<KnowledgeStoreForm>(KnowledgeQuestions::StoreSheetValues& draft)>
        centralStore;
    // "Update" answers whether gone files are to be removed (always false when `removable` is false).
    std::function<std::optional<bool>(const QString& name, const KnowledgeDocumentRoots& roots,
                                      bool removable)>
        confirmDocumentUpdate;
    std::function<bool(const KnowledgeExtension::ReplaceOffer& offer)> confirmReplace;
    std::function<bool(const QList<UnverifiedFile>& files)> confirmUnverified;
    // "Rebuild" stays disabled until the user ticks the plan's confirmation.
    std::function<bool(const KnowledgeRebuildPlan& plan, const QString& source)> confirmRebuild;
    std::function<bool(const QString& name)> confirmFinish;
    std::function<bool(const KnowledgeSource& source)> confirmRemove;
    // Before the sign-in of a Confluence source goes to this plain http:// address; "Send" answers true.
    std::function<bool(const QString& address)> confirmPlainHttpSignIn;
};

}  // namespace quenmar
