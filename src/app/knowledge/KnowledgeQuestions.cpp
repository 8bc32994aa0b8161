/*
 * Builds the knowledge pane's questions as plain values and turns the answers back into names,
 * document roots and store forms. Nothing here opens a dialog or holds an answer; the one lasting
 * object is the fixed table behind storeRows. Alerts go through one helper that places Cancel
 * second, except the plain http question, which also needs a warning style. The store sheet's
 * starting values appear in the table, in StoreSheetValues and in storeForm's fallbacks, so a
 * change to one has to be made in the others.
 */
#include "app/knowledge/KnowledgeQuestions.h"

#include "app/knowledge/core/KnowledgeEmbeddingText.h"
#include "app/knowledge/core/KnowledgeText.h"
#include "common/TrimBlanks.h"

#include <QFileInfo>

namespace quenmar::KnowledgeQuestions {

namespace {

const QString cancel = QStringLiteral("Cancel");

// The destructive mark goes on the confirming button alone. Cancel is appended here, so callers
// give only the first button, and its position as the second one holds for every alert made this
// way.
ui::Alert alert(QString title, QString text, QString confirm, bool destructive = false) {
    return {std::move(title), std::move(text), {{std::move(confirm), destructive}, {cancel}}};
}

}  // namespace

ui::OpenPanel openFile(const QString& message, const QStringList& extensions) {
    ui::OpenPanel panel;
    panel.message = message;
    // The two flags that chooseDocuments turns on are left at the panel's own defaults here.
    panel.allowedExtensions = extensions;
    return panel;
}

ui::OpenPanel chooseDocuments(const QString& message) {
    ui::OpenPanel panel;
    panel.message = message;
    panel.canChooseDirectories = true;
    panel.allowsMultipleSelection = true;
    return panel;
}

KnowledgeDocumentRoots chosenRoots(const QStringList& paths) {
    KnowledgeDocumentRoots roots;
    // The conditional yields the list itself, not a copy, so append changes roots directly. With
    // /a/docs and /b as directories, the paths /a/docs, /a/x.pdf, /b become folders /a/docs, /b
    // and files /a/x.pdf. The disk is asked at this moment, so the same path can land differently
    // later.
    for (const QString& path : paths) (QFileInfo(path).isDir() ? roots.folders : roots.files).append(path);
    return roots;
}

ui::Alert askName(const QString& title, const QString& message) {
    return alert(title, message, QStringLiteral("Add"));
}

QString typedName(const QString& text) {
    return trimSpacesAndTabs(text);
}

VersionsQuestion chooseVersions(const QStringList& existing) {
    VersionsQuestion question;
    question.alert = alert(
        QStringLiteral("Add PostgreSQL documentation"),
        QStringLiteral("Choose the versions to build. The source files are downloaded from ") +
            KnowledgeText::postgresDownloadHost +
            QStringLiteral(
                " over https (about 30 MB each) and checked against the hash the PostgreSQL project "
                "publishes; a file with no published hash is shown to you with its sha256 first, and built "
                "only if you confirm. Building takes a few minutes per version, and you can stop it."),
        QStringLiteral("Build"));
    // The loop runs over the offered versions, so one the source has but that is no longer offered
    // gets no box. If 16 is offered and already present, its title gains the note while the box's
    // version stays the bare "16", which is what the answer is made from.
    for (const QString& version : KnowledgeExtension::postgresqlVersions) {
        QString title = QStringLiteral("PostgreSQL ") + version;
        if (existing.contains(version))
            title += QStringLiteral(" (already here; updated if there is a newer release)");
        question.boxes.append({version, title});
    }
    return question;
}

ui::Alert centralStore() {
    return alert(
        QStringLiteral("Add a central store"),
        QStringLiteral("A PostgreSQL with the pgvector extension. The password is kept in your "
                       "keyring, never in Quenmar's files. Load documentation into it afterwards with "
                       "Update."),
        QStringLiteral("Add"));
}

const QList<StoreRow>& storeRows() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Port and SSL mode carry a starting text rather than a placeholder; if it differed
    // from StoreSheetValues' default, storeTyped would report an untouched sheet as changed.
    static const QList<StoreRow> rows = {
        {QStringLiteral("Name"), QStringLiteral("name, e.g. team-docs"), {}},
        {QStringLiteral("Host"), QStringLiteral("host"), {}},
        {QStringLiteral("Port"), {}, QStringLiteral("5432")},
        {QStringLiteral("Database"), QStringLiteral("knowledge"), {}},
        {QStringLiteral("User"), QStringLiteral("kb_admin"), {}},
        {QStringLiteral("Password"), QStringLiteral("password"), {}},
        {QStringLiteral("SSL mode"), {}, defaultSslMode},
    };
    return rows;
}

QStringList sslModes() {
    return {QStringLiteral("disable"), QStringLiteral("prefer"), QStringLiteral("require"),
            QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
}

bool storeTyped(const StoreSheetValues& values) {
    StoreSheetValues trimmed = values;
    // Password and SSL mode are left out of the trimming. A name of two spaces with port " 5432 "
    // equals a new sheet and gives false, while a cleared port, a password of one space or an
    // unselected SSL mode gives true.
    for (QString* text : {&trimmed.name, &trimmed.host, &trimmed.port, &trimmed.database, &trimmed.user})
        *text = trimSpacesAndTabs(*text);
    return trimmed != StoreSheetValues{};
}

KnowledgeStoreForm storeForm(const StoreSheetValues& values) {
    KnowledgeStoreForm form;
    form.name = trimSpacesAndTabs(values.name);
    form.host = trimSpacesAndTabs(values.host);
    bool ok = false;
    // Base 10 is fixed, so "010" reads as 10. An empty text, "54x" or a number too large for int
    // sets ok to false, and the next line then falls back to 5432.
    const int port = trimSpacesAndTabs(values.port).toInt(&ok, 10);
    form.port = ok ? port : 5432;
    form.database = trimSpacesAndTabs(values.database);
    form.user = trimSpacesAndTabs(values.user);
    form.password = values.password;
    form.sslMode = values.sslMode.isEmpty() ? defaultSslMode : values.sslMode;
    return form;
}

DocumentUpdateQuestion confirmDocumentUpdate(const QString& name, const KnowledgeDocumentRoots& roots,
                                             bool removable) {
    QStringList lines;
    // Folders are listed first, then the single files, each group in its own order and one bullet
    // per line.
    for (const QString& path : roots.folders + roots.files) lines.append(QStringLiteral("\u2022 ") + path);
    DocumentUpdateQuestion question;
    question.alert =
        alert(QStringLiteral("Update ") + name,
              QStringLiteral("The same folders and files are read again: changed ones are replaced "
                             "and new ones added.\n") +
                  lines.join(QLatin1Char('\n')),
              QStringLiteral("Update"));
    question.boxTitle = QStringLiteral("Remove files that are gone");
    question.boxEnabled = removable;
    // A disabled box still gets a tool tip, which then says why it cannot be ticked instead of
    // what it does.
    question.boxToolTip =
        removable
            ? QStringLiteral("Also remove from the source the documents that are no longer in the folders.")
            : QStringLiteral(
                  "Only for a source made from folders: files chosen one by one are never removed.");
    return question;
}

ui::Alert confirmReplace(const KnowledgeExtension::ReplaceOffer& offer) {
    // Marked destructive because what the source holds now is lost, unlike an ordinary update.
    return alert(QStringLiteral("Replace everything in ") + offer.name + QStringLiteral("?"),
                 QStringLiteral("The bundle was made with another embedding model than ") + offer.name +
                     QStringLiteral(", and vectors from two models are never mixed. Everything in ") +
                     offer.name + QStringLiteral(" is replaced by this bundle."),
                 QStringLiteral("Replace"), true);
}

ui::Alert confirmUnverified(const QList<UnverifiedFile>& files) {
    const KnowledgeText::Confirmation confirmation = KnowledgeText::unverifiedConfirmation(files);
    return alert(confirmation.title, confirmation.message, QStringLiteral("Build"));
}

RebuildQuestion confirmRebuild(const KnowledgeRebuildPlan& plan, const QString& source) {
    const KnowledgeEmbeddingText::RebuildSheet sheet = KnowledgeEmbeddingText::rebuildSheet(plan, source);
    // The alert's own text is fixed. What depends on the plan, the message and the check box
    // title, travels beside it for the accessory view.
    return {alert(sheet.title, QStringLiteral("Nothing starts until you press Rebuild."),
                  QStringLiteral("Rebuild")),
            sheet.message, sheet.confirmation};
}

ui::Alert confirmFinish(const QString& name) {
    return alert(
        QStringLiteral("Finish the rebuild of ") + name + QStringLiteral("?"),
        QStringLiteral("The rollback window ends. A local source's previous index is removed. In a "
                       "central store nothing is deleted: the schema that is no longer read stays, and "
                       "you drop it yourself."),
        QStringLiteral("Finish"), true);
}

ui::Alert confirmRemove(const KnowledgeSource& source) {
    QString message;
    // The order of the tests matters. Where the data lives is asked before its kind, so a
    // documents source in a central store gets the text saying that its documentation stays. An
    // unset shipped mark is not equal to true and falls through to the kind. The last branch
    // speaks of a bundle and takes every kind not named above.
    if (source.store == QStringLiteral("postgres"))
        message = QStringLiteral(
            "The entry and its saved password are removed. The documentation in the central "
            "store stays where it is.");
    else if (source.shipped == true)
        message = QStringLiteral("The entry is removed. The bundle shipped with the app stays in the app.");
    else if (source.kind == QStringLiteral("documents"))
        message = QStringLiteral(
            "The source and its file on this computer are removed. Your documents are never touched.");
    else if (source.kind == QStringLiteral("website"))
        message = QStringLiteral(
            "The source and its file on this computer are removed. The website is not touched.");
    else if (source.kind == QStringLiteral("confluence"))
        message = QStringLiteral(
            "The source, its file on this computer and its saved sign-in are removed. The "
            "wiki is not touched.");
    else
        message = QStringLiteral(
            "The entry and its file on this computer are removed. The bundle you added it "
            "from is not touched.");
    return alert(QStringLiteral("Remove ") + source.name + QStringLiteral("?"), message,
                 QStringLiteral("Remove"), true);
}

ui::Alert plainHttpSignIn() {
    // This local variable hides the alert helper, so the fields are filled one by one, with the
    // declining button second as elsewhere.
    ui::Alert alert;
    alert.title = QStringLiteral("Send the sign-in over http://?");
    alert.text = QStringLiteral(
        "This address is http://, so the sign-in and the pages cross the network unencrypted.");
    alert.buttons = {{QStringLiteral("Send")}, {QStringLiteral("Cancel")}};
    alert.style = ui::AlertStyle::warning;
    return alert;
}

}  // namespace quenmar::KnowledgeQuestions
