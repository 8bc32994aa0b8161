#pragma once

// The texts of the knowledge pane's questions and the readings of their answers, so that the real dialogs
// (knowledge/views) only lay them out: each alert's title, message and buttons ("Cancel" always second),
// the accessory views' texts, the store sheet's rows, and how typed or chosen values become answers.

#include "app/knowledge/core/KnowledgeChangeCommands.h"
#include "app/knowledge/core/KnowledgeDocumentLinks.h"
#include "app/knowledge/core/KnowledgeRebuildPlan.h"
#include "app/knowledge/core/KnowledgeSource.h"
#include "app/knowledge/core/UnverifiedFile.h"
#include "app/ui/Dialogs.h"
#include "app/ui/SecretKeeping.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quenmar::KnowledgeQuestions {

// openFile: files only, one at a time; the extensions restrict the choice (empty: any file).
ui::OpenPanel openFile(const QString& message, const QStringList& extensions);

// chooseDocuments: folders and files together, several at once.
ui::OpenPanel chooseDocuments(const QString& message);
// The chosen paths split in their order: folders (what is a directory now) and files (everything else,
// an unreadable path included).
KnowledgeDocumentRoots chosenRoots(const QStringList& paths);

// askName: the title and message with "Add" and "Cancel"; the field is 280 by 24 points.
ui::Alert askName(const QString& title, const QString& message);
// The answer of "Add": spaces and tabs trimmed at both ends, line breaks kept; may be empty.
QString typedName(const QString& text);

// chooseVersions: one box per offered version, none checked; "Build" answers the checked ones in this
// order. The boxes stand 4 points apart in a column 360 points wide, 22 points high per box.
struct VersionBox {
    QString version;
    QString title;  // "PostgreSQL 16", with a note when the source has the version already

    bool operator==(const VersionBox&) const = default;
};
struct VersionsQuestion {
    ui::Alert alert;
    QList<VersionBox> boxes;
};
VersionsQuestion chooseVersions(const QStringList& existing);

// centralStore: the alert around the store sheet.
ui::Alert centralStore();
// The store sheet's seven rows: a right-aligned label, then its control (the control column 260 points
// wide, rows 8 and columns 10 points apart).
struct StoreRow {
    QString label;
    QString placeholder;  // empty: none
    QString initial;      // the text the field starts with
};
const QList<StoreRow>& storeRows();  // Name, Host, Port, Database, User, Password, SSL mode
// The SSL mode pop-up's items, in order, and the one selected at first. Verifying the server's
// certificate is the default: the store's password travels over this connection.
QStringList sslModes();
inline const QString defaultSslMode = QStringLiteral("verify-full");
inline const QString passwordToolTip =
    ui::SecretKeeping::inKeyring(QStringLiteral("It is never written to a log or an error."));
// What the sheet's controls hold, as typed; `sslMode` empty when no item is selected. As made, what a new
// sheet starts with.
struct StoreSheetValues {
    QString name;
    QString host;
    QString port = QStringLiteral("5432");
    QString database;
    QString user;
    QString password;
    QString sslMode = defaultSslMode;

    bool operator==(const StoreSheetValues&) const = default;
};
// Whether the person typed or chose something in the sheet: what it holds differs from what a new sheet
// starts with, blanks around the texts aside (the password as typed).
bool storeTyped(const StoreSheetValues& values);
// The answer of "Add": texts trimmed of spaces and tabs (the password exactly as typed), the port as a
// whole number that fits (a leading sign allowed) or 5432, no SSL mode read as defaultSslMode.
KnowledgeStoreForm storeForm(const StoreSheetValues& values);

// confirmDocumentUpdate: the alert and its check box "Remove files that are gone".
struct DocumentUpdateQuestion {
    ui::Alert alert;
    QString boxTitle;
    bool boxEnabled = false;
    QString boxToolTip;
};
DocumentUpdateQuestion confirmDocumentUpdate(const QString& name, const KnowledgeDocumentRoots& roots,
                                             bool removable);

ui::Alert confirmReplace(const KnowledgeExtension::ReplaceOffer& offer);
ui::Alert confirmUnverified(const QList<UnverifiedFile>& files);

// confirmRebuild: the alert ("Rebuild" starts disabled and is enabled exactly while the box is ticked) and
// the accessory's message and check box title, laid out `width` points wide.
struct RebuildQuestion {
    ui::Alert alert;
    QString message;
    QString confirmation;
    int width = 480;
};
RebuildQuestion confirmRebuild(const KnowledgeRebuildPlan& plan, const QString& source);

ui::Alert confirmFinish(const QString& name);
ui::Alert confirmRemove(const KnowledgeSource& source);

// Before a Confluence sign-in goes to a plain http:// address (an add, an update, a test): "Send" agrees.
ui::Alert plainHttpSignIn();

}  // namespace quenmar::KnowledgeQuestions
