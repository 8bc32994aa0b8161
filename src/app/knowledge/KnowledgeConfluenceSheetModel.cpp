/*
 * Turns a Confluence session into plain values that a sheet can show, and turns the sheet's values
 * back into a form. Data goes round in a loop: `fieldsOf` fills the controls from a form,
 * `readFields` builds a form from them, and `sync` works out each control's look from the form and
 * phase the session then holds. `layout` needs only the session's kind, so its texts do not depend
 * on the phase. `whyEscapeStays` and `closeQuestion` both ask the session whether it holds an
 * unsaved form. The functions keep no state of their own and change nothing in the session.
 */
#include "app/knowledge/KnowledgeConfluenceSheetModel.h"

#include "common/RawValues.h"
#include "common/TrimBlanks.h"

namespace quenmar::KnowledgeConfluenceSheetModel {

namespace {

using Form = KnowledgeConfluenceForm;

// The case at a pop-up's index; the first when nothing (or something unknown) is selected.
template <class E>
E caseAt(int index) {
    const auto cases = allCases<E>();
    // The lower bound is tested before the cast, because -1 turned into a `std::size_t` would be a
    // huge index. With two cases, 1 gives the second, while -1 and 2 both give the first.
    // `front()` needs the enum to have at least one case.
    return index >= 0 && index < static_cast<int>(cases.size()) ? cases[static_cast<std::size_t>(index)]
                                                                : cases.front();
}

// An add session returns before `signIn()` is asked, since its note is about what will happen to
// the secret and not about one already stored.
QString keptNoteFor(const KnowledgeConfluenceSession& session) {
    if (session.kind().isAdd()) {
        return QStringLiteral(
            "The token or password is sent to the engine for this run (on its standard input) and kept in "
            "your keyring once pages were read. It is never shown, put in a command or written to Quenmar's "
            "files.");
    }
    // There is no default case: `notKept` breaks out to the return below the switch, which also
    // gives the function a result for any value not listed here.
    switch (session.signIn()) {
        case KnowledgeConfluenceSession::SignIn::kept:
            return QStringLiteral("The sign-in for this source is kept in the keyring.");
        case KnowledgeConfluenceSession::SignIn::unreadable:
            return QStringLiteral("The sign-in for this source could not be read from the keyring.");
        case KnowledgeConfluenceSession::SignIn::notKept:
            break;
    }
    return QStringLiteral("This computer keeps no sign-in for this source: type it above.");
}

}  // namespace

// The kind alone picks one of two complete sets of texts. `adding` is stored as well, so the
// caller can choose its rows without asking the kind again.
Layout layout(const KnowledgeConfluenceSession::Kind& kind) {
    Layout layout;
    layout.adding = kind.isAdd();
    if (layout.adding) {
        layout.windowTitle = QStringLiteral("Add a Confluence wiki");
        layout.intro = QStringLiteral(
            "Reads chosen spaces, or a page tree, of an on-premises Confluence wiki that needs a sign-in "
            "into a "
            "source on this computer. List Spaces and Count Pages only ask the wiki and index nothing. Add "
            "and "
            "Index reads the pages into a new source. Nothing is read from the wiki when you ask a "
            "question.");
        layout.indexTitle = QStringLiteral("Add and Index");
        layout.indexToolTip = QStringLiteral("Create the source and read the pages into it.");
    } else {
        layout.windowTitle = QStringLiteral("Update ") + kind.refreshedSource();
        layout.intro = QStringLiteral(
            "Refresh reads the saved spaces or page trees again: unchanged pages are skipped, and a page "
            "that "
            "cannot be read keeps its earlier copy. Continue reads what a limit or a Stop left. The sign-in "
            "is "
            "kept in the keyring.");
        layout.indexTitle = QStringLiteral("Refresh");
        layout.indexToolTip = QStringLiteral("Read the saved spaces or page trees again.");
    }
    return layout;
}

// The indexes 1 and 0 are positions in the pop-ups, and `readFields` turns them back into cases
// through the order of `allCases`. `password` and `tree` therefore have to stay second in their
// enums: reordering either one would make a form come back with the other choice.
Fields fieldsOf(const KnowledgeConfluenceForm& form) {
    Fields fields;
    fields.name = form.name;
    fields.url = form.url;
    fields.authIndex = form.auth == Form::Auth::password ? 1 : 0;
    fields.user = form.user;
    fields.caFile = form.caFile;
    fields.scopeIndex = form.scope == Form::Scope::tree ? 1 : 0;
    fields.tree = form.tree;
    fields.maxPages = form.maxPages;
    return fields;
}

// Both indexes pass through `caseAt`, so a pop-up with no selection (-1) still gives a valid form,
// holding the first case of its enum.
KnowledgeConfluenceForm readFields(const Fields& fields, const QList<KnowledgeConfluenceSpace>& shownSpaces) {
    Form form;
    form.name = trimSpaceSeparators(fields.name);
    form.url = fields.url;
    form.auth = caseAt<Form::Auth>(fields.authIndex);
    form.user = fields.user;
    form.secret = fields.secret;
    form.caFile = fields.caFile;
    form.scope = caseAt<Form::Scope>(fields.scopeIndex);
    form.tree = fields.tree;
    form.maxPages = fields.maxPages;
    // The loop stops at the shorter list, so a space without a tick entry counts as not ticked and
    // surplus ticks are ignored. Three spaces with the ticks {true, false} give only the first
    // key.
    for (qsizetype i = 0; i < shownSpaces.size() && i < fields.ticks.size(); ++i)
        if (fields.ticks[i]) form.chosenSpaces.append(shownSpaces[i].key);
    return form;
}

// Everything is read from the session and not from the controls, so the session has to hold the
// latest form before this is called. Otherwise the rows shown would follow an older sign-in method
// or scope. The result starts from a fresh `Look`, so nothing carries over from an earlier call.
Look sync(const KnowledgeConfluenceSession& session) {
    using Step = KnowledgeConfluenceSession::Phase::Step;
    const Form& form = session.form();
    const bool editing = session.phase().isEditing();
    const bool adding = session.kind().isAdd();
    const bool password = form.auth == Form::Auth::password;
    const bool tree = form.scope == Form::Scope::tree;

    Look look;
    for (ui::ControlLook* field :
         {&look.name, &look.address, &look.user, &look.secret, &look.ca, &look.pages})
        field->enabled = editing;
    // The sign-in method of a saved source cannot change.
    look.auth.enabled = editing && adding;
    look.scope.enabled = editing;
    // The first value is whether the control is shown, the second whether it is enabled. The two
    // rows exclude each other: with the tree scope while editing, `tree` is {true, true} and
    // `spaces` is {false, false}.
    look.tree = {tree, editing && tree};
    look.spaces = {!tree, editing && !tree};
    look.user.shown = password;
    // Close is in this group, so it is disabled during a run, and Stop is what takes its place
    // until the session is editing again.
    for (ui::ControlLook* start : {&look.listSpaces, &look.count, &look.index, &look.close})
        start->enabled = editing;
    // Only an add sheet lists spaces and counts pages.
    look.listSpaces.shown = look.count.shown = adding;
    look.continueRun = {session.canContinue(), editing};
    // Stop is shown in every phase that is not editing but can be pressed only in the `running`
    // step. In any other such phase it stays visible and disabled.
    look.stop = {!editing, session.phase().step == Step::running};
    look.spinning = !editing;

    look.clearsSecret = form.secret.isEmpty();
    // The activity alone is not enough: the phase must also have left editing, so the flag drops
    // as soon as the listing is over.
    look.keepsShownSpaces =
        !editing && session.phase().activity == KnowledgeConfluenceSession::Activity::spaces;
    const QString word = Form::secretWord(form.auth);
    look.secretLabel = password ? QStringLiteral("Password") : QStringLiteral("Token");
    look.secretPlaceholder =
        adding ? QStringLiteral("kept in the keyring")
               : QStringLiteral("only if the saved ") + word + QStringLiteral(" no longer works");
    look.message = {session.message(), session.messageIsError() ? ui::Tone::red : ui::Tone::secondary};
    look.keptNote = keptNoteFor(session);
    look.outputProgress = session.outputProgress();
    look.outputReports = session.outputReports();
    return look;
}

// The order of the tests matters: a run still going is reported first, even if the form is unsaved
// too, because Add and Index or Refresh, which the later messages point to, are disabled until it
// ends.
std::optional<QString> whyEscapeStays(const KnowledgeConfluenceSession& session) {
    if (!session.phase().isEditing())
        return QStringLiteral("The run is still going: Stop ends it, and Close then closes the sheet.");
    if (!session.holdsUnsavedForm()) return std::nullopt;
    if (session.kind().isAdd())
        return QStringLiteral(
            "The wiki typed here is not added yet: Add and Index adds it, Close discards it.");
    return QStringLiteral("The sign-in typed here is not kept yet: Refresh keeps it, Close discards it.");
}

// Only the unsaved form is looked at here, not the phase. `sync` keeps the Close button disabled
// during a run.
std::optional<ui::Alert> closeQuestion(const KnowledgeConfluenceSession& session) {
    if (!session.holdsUnsavedForm()) return std::nullopt;
    const bool adding = session.kind().isAdd();
    return ui::Alert{adding ? QStringLiteral("Discard the wiki typed here?")
                            : QStringLiteral("Discard the sign-in typed here?"),
                     adding ? QStringLiteral("It is not added yet: Add and Index adds it.")
                            : QStringLiteral("It is not kept yet: Refresh keeps it."),
                     {{QStringLiteral("Discard"), true}, {QStringLiteral("Cancel")}},
                     ui::AlertStyle::warning};
}

// Type and status are each added only when present and not the usual value. Key DEV, name Tools,
// type personal and status current give "DEV  Tools, personal". A missing name counts as empty,
// and the two spaces after the key remain.
QString spaceTitle(const KnowledgeConfluenceSpace& space) {
    QString title = space.key + QStringLiteral("  ") + space.name.value_or(QString());
    if (space.type && *space.type != QStringLiteral("global")) title += QStringLiteral(", ") + *space.type;
    if (space.status && *space.status != QStringLiteral("current"))
        title += QStringLiteral(", ") + *space.status;
    return title;
}

}  // namespace quenmar::KnowledgeConfluenceSheetModel
