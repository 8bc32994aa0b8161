/*
 * Computes, in one pass over a Confluence session, a flat record of the texts and flags a sheet
 * needs, and builds a form from the sheet's fields. `of` reads the session's kind, form, phase and
 * messages and fills a new record, so two results can be compared to see whether anything changed.
 * In the other direction, `form` takes the field values together with the spaces on show. The two
 * meet only through the session, whose form decides which rows `of` shows.
 */
#include "app/knowledge/KnowledgeConfluenceSheetState.h"

#include "common/RawValues.h"
#include "common/TrimBlanks.h"

namespace quenmar {

namespace {

using Form = KnowledgeConfluenceForm;

// The case at a pop-up's index; the first when nothing (or something unknown) is selected.
template <class E>
E caseAt(int index) {
    const auto cases = allCases<E>();
    // A negative index must be caught before the cast to an unsigned type, where it would become a
    // very large position. An index equal to the number of cases is out of range too and gives the
    // first case.
    return index >= 0 && index < static_cast<int>(cases.size()) ? cases[static_cast<std::size_t>(index)]
                                                                : cases.front();
}

// For an add session the stored sign-in is not consulted at all. For an update, the note tells a
// sign-in that is missing from one that is there but could not be read.
QString keptNoteFor(const KnowledgeConfluenceSession& session) {
    if (session.kind().isAdd()) {
        return QStringLiteral(
            "The token or password is sent to the engine for this run and kept in the Keychain once pages "
            "were "
            "read. It is never shown, written to a file or put in a command.");
    }
    switch (session.signIn()) {
        case KnowledgeConfluenceSession::SignIn::kept:
            return QStringLiteral("The sign-in for this source is kept in the Keychain.");
        case KnowledgeConfluenceSession::SignIn::unreadable:
            return QStringLiteral("The sign-in for this source could not be read from the Keychain.");
        case KnowledgeConfluenceSession::SignIn::notKept:
            break;
    }
    return QStringLiteral("This computer keeps no sign-in for this source: type it above.");
}

}  // namespace

// The session must already hold the current form, since the sheet's fields are not seen here.
// Every flag derives from the five values read first, which keeps the rows, the enabled states and
// the labels in step with each other.
KnowledgeConfluenceSheetState KnowledgeConfluenceSheetState::of(const KnowledgeConfluenceSession& session) {
    using Step = KnowledgeConfluenceSession::Phase::Step;
    const Form& form = session.form();
    const bool editing = session.phase().isEditing();
    const bool adding = session.kind().isAdd();
    const bool password = form.auth == Form::Auth::password;
    const bool tree = form.scope == Form::Scope::tree;

    KnowledgeConfluenceSheetState state;
    state.adding = adding;
    if (adding) {
        state.windowTitle = QStringLiteral("Add a Confluence wiki");
        state.intro = QStringLiteral(
            "Reads chosen spaces, or a page tree, of an on-premises Confluence wiki that needs a sign-in "
            "into a "
            "source on this computer. List Spaces and Count Pages only ask the wiki and index nothing. Add "
            "and "
            "Index reads the pages into a new source. Nothing is read from the wiki when you ask a "
            "question.");
        state.indexTitle = QStringLiteral("Add and Index");
        state.indexToolTip = QStringLiteral("Create the source and read the pages into it.");
    } else {
        state.windowTitle = QStringLiteral("Update ") + session.kind().refreshedSource();
        state.intro = QStringLiteral(
            "Refresh reads the saved spaces or page trees again: unchanged pages are skipped, and a page "
            "that "
            "cannot be read keeps its earlier copy. Continue reads what a limit or a Stop left. The sign-in "
            "is "
            "kept in the Keychain.");
        state.indexTitle = QStringLiteral("Refresh");
        state.indexToolTip = QStringLiteral("Read the saved spaces or page trees again.");
    }
    state.fieldsEnabled = editing;
    state.clearsSecret = form.secret.isEmpty();
    // The sign-in method of a saved source cannot change.
    state.authEnabled = editing && adding;
    state.scopeEnabled = editing;
    // At most one of these two is true, and neither is during a run. They match the row flags
    // below, so a row that is hidden is never left enabled.
    state.treeEnabled = editing && tree;
    state.spaceBoxesEnabled = editing && !tree;
    // Tied to the listing activity and not to any run: counting or indexing leaves this false.
    state.keepsShownSpaces =
        !editing && session.phase().activity == KnowledgeConfluenceSession::Activity::spaces;
    state.spacesRowShown = !tree;
    state.treeRowShown = tree;
    state.userRowShown = password;
    // The word is used only in the update placeholder, inside a sentence, while the label above
    // the field has its own capitalized text.
    const QString word = Form::secretWord(form.auth);
    state.secretLabel = password ? QStringLiteral("Password") : QStringLiteral("Token");
    state.secretPlaceholder =
        adding ? QStringLiteral("kept in the Keychain")
               : QStringLiteral("only if the saved ") + word + QStringLiteral(" no longer works");
    state.startsEnabled = editing;
    state.continueShown = session.canContinue();
    state.continueEnabled = editing;
    // Shown and enabled differ on purpose: Stop appears as soon as editing ends, but it can be
    // pressed only in the `running` step. It is never shown together with enabled start buttons.
    state.stopShown = !editing;
    state.stopEnabled = session.phase().step == Step::running;
    state.spinning = !editing;
    state.message = session.message();
    state.messageTone = session.messageIsError() ? ui::Tone::red : ui::Tone::secondary;
    state.keptNote = keptNoteFor(session);
    state.outputProgress = session.outputProgress();
    state.outputReports = session.outputReports();
    return state;
}

// With key OPS, name Operations, type global and status archived, the result is "OPS  Operations,
// archived": the usual type is left out and the status is added. An absent type or status adds
// nothing.
QString KnowledgeConfluenceSheetState::spaceTitle(const KnowledgeConfluenceSpace& space) {
    QString title = space.key + QStringLiteral("  ") + space.name.value_or(QString());
    if (space.type && *space.type != QStringLiteral("global")) title += QStringLiteral(", ") + *space.type;
    if (space.status && *space.status != QStringLiteral("current"))
        title += QStringLiteral(", ") + *space.status;
    return title;
}

// Reads the fields without changing them. Apart from the name, the texts are passed on exactly as
// typed, so blanks around an address or a secret reach the form.
KnowledgeConfluenceForm KnowledgeConfluenceSheetFields::form(
    const QList<KnowledgeConfluenceSpace>& shownSpaces) const {
    Form form;
    form.name = trimSpaceSeparators(name);
    form.url = url;
    form.auth = caseAt<Form::Auth>(authIndex);
    form.user = user;
    form.secret = secret;
    form.caFile = caFile;
    form.scope = caseAt<Form::Scope>(scopeIndex);
    form.tree = tree;
    form.maxPages = maxPages;
    // `ticks` is matched to `shownSpaces` by position, so both must come from the same listing. If
    // their lengths differ, the part without a partner is skipped.
    for (qsizetype i = 0; i < shownSpaces.size() && i < ticks.size(); ++i)
        if (ticks[i]) form.chosenSpaces.append(shownSpaces[i].key);
    return form;
}

}  // namespace quenmar
