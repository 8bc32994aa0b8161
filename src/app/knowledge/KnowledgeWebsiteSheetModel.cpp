/*
 * Turns a website session into plain values for its sheet, and the sheet's controls back into a
 * form, without touching a widget. What layout gives is fixed by the session's kind; what sync
 * gives follows its phase, form and reports, so it must be asked for again after a change.
 * fieldsOf and readFields are the two directions between form and controls, and they agree on
 * pop-up positions through the order of the enumeration's cases. The two closing functions rest on
 * the same unsaved-form check. Nothing is kept between calls.
 */
#include "app/knowledge/KnowledgeWebsiteSheetModel.h"

#include "common/RawValues.h"
#include "common/TrimBlanks.h"

namespace quenmar::KnowledgeWebsiteSheetModel {
namespace {

// An index outside the table, such as the -1 of a pop-up with no selection, gives the first case,
// so a form can be read whatever the pop-up holds. With two cases, 1 gives the second, while -1
// and 2 both give the first.
template <class E>
E caseAt(int index) {
    const auto cases = allCases<E>();
    if (index < 0 || index >= int(cases.size())) return cases[0];
    return cases[std::size_t(index)];
}

// The way back from caseAt, over the same table: a position made here reads as the same value
// there. A value missing from the table falls back to 0, the position caseAt falls back to as
// well.
template <class E>
int indexOf(E value) {
    const auto cases = allCases<E>();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i] == value) return int(i);
    }
    return 0;
}

}  // namespace

// Both branches leave some members at their defaults: an update has no name row, embedding row or
// preview, and an add has no Save Settings or removal of gone pages.
Layout layout(const KnowledgeWebsiteSession::Kind& kind) {
    Layout layout;
    if (kind.isAdd()) {
        layout.windowTitle = QStringLiteral("Add a website");
        layout.intro = QStringLiteral(
            "Reads the public web pages of a documentation site, within the limits below, into a source on "
            "this computer. Preview contacts the site and indexes nothing. Add and Index reads the pages "
            "into a new source. Nothing is fetched when you ask a question.");
        layout.addressLabel = QStringLiteral("Address");
        layout.hasNameRow = true;
        layout.hasEmbeddingRow = true;
        layout.indexTitle = QStringLiteral("Add and Index");
        layout.indexToolTip = QStringLiteral("Create the source and read the pages into it.");
        layout.hasPreview = true;
    } else {
        layout.windowTitle = QStringLiteral("Update ") + kind.name();
        layout.intro = QStringLiteral(
            "Save Settings keeps the scope and limits and fetches nothing. Refresh contacts the site and "
            "reads the pages again under the saved settings: unchanged pages are skipped, and a page that "
            "cannot be read keeps its earlier copy.");
        layout.addressLabel = QStringLiteral("Address (saved)");
        layout.indexTitle = QStringLiteral("Refresh");
        layout.indexToolTip = QStringLiteral("Read the pages again under the saved settings.");
        layout.hasSaveAndRemoveGone = true;
    }
    return layout;
}

// Positions are matched to cases by number alone, here and in embeddingItems: swapping two texts
// would swap what a choice means, and a new case needs its text at the same place.
QStringList scopeItems() {
    return {QStringLiteral("A documentation section"), QStringLiteral("One page only")};
}

QStringList embeddingItems() {
    return {QStringLiteral("Default for new sources"), QStringLiteral("Built-in model on this computer")};
}

Fields fieldsOf(const KnowledgeWebsiteForm& form) {
    Fields fields;
    fields.name = form.name;
    fields.address = form.url;
    fields.scopeIndex = indexOf(form.scope);
    fields.prefix = form.pathPrefix;
    fields.pages = form.maxPages;
    fields.depth = form.maxDepth;
    fields.concurrency = form.concurrency;
    fields.embeddingIndex = indexOf(form.embedding);
    fields.removeGone = form.removeGone;
    return fields;
}

KnowledgeWebsiteForm readFields(const KnowledgeWebsiteSession& session, const Fields& fields) {
    // Starts from an empty form, not from the session's, so a member left out below would lose its
    // value and could pass for an edit. A new form member needs a line here and one in fieldsOf.
    // The name is read back even for an update, where layout has no row for it, so the fields must
    // still carry it.
    KnowledgeWebsiteForm form;
    form.name = trimSpaceSeparators(fields.name);
    form.url = fields.address;
    form.scope = caseAt<KnowledgeWebsiteForm::Scope>(fields.scopeIndex);
    form.pathPrefix = fields.prefix;
    form.maxPages = fields.pages;
    form.maxDepth = fields.depth;
    form.concurrency = fields.concurrency;
    // sync disables the pop-up under a lock, but the form does not rely on that: a leftover
    // position of 1 still reads as the standard embedding.
    form.embedding = session.embeddingLocked()
                         ? KnowledgeWebsiteForm::Embedding::standard
                         : caseAt<KnowledgeWebsiteForm::Embedding>(fields.embeddingIndex);
    form.removeGone = fields.removeGone;
    return form;
}

Look sync(const KnowledgeWebsiteSession& session) {
    using Case = KnowledgeWebsiteSession::Phase::Case;
    const bool editing = session.phase().is(Case::editing);
    const bool adding = session.kind().isAdd();
    Look look;
    look.name.enabled = editing && adding;
    look.address.enabled = editing && adding;
    look.scope.enabled = editing;
    // The scope is taken from the session's form, not from the pop-up, so a new choice reaches
    // this field once readFields and replaceForm have handed it over.
    look.prefix.enabled = editing && session.form().scope == KnowledgeWebsiteForm::Scope::section;
    look.pages.enabled = editing;
    look.depth.enabled = editing;
    look.concurrency.enabled = editing;
    look.embedding.enabled = editing && !session.embeddingLocked();
    // Close is in this list too: it is disabled while a run or a save goes on, which is why
    // whyEscapeStays mentions when it works again.
    for (ui::ControlLook* control : {&look.removeGone, &look.preview, &look.index, &look.save, &look.close})
        control->enabled = editing;
    look.stop.shown = !editing;
    // Stop is shown in all phases but editing, yet can be pressed just while running: once
    // stopping it has done its work, and a save offers no stop.
    look.stop.enabled = session.phase().is(Case::running);
    look.spinning = !editing;

    look.message = {session.message(), session.messageIsError() ? ui::Tone::red : ui::Tone::secondary};

    // An update leaves the note empty, which hides it.
    if (adding) {
        look.embeddingNote =
            session.embeddingLocked()
                ? QStringLiteral(
                      "Embedding: set by your organization. The preview names where the pages would "
                      "be embedded.")
                : QStringLiteral(
                      "Embedding: the preview names where the pages would be embedded. Fetching the "
                      "site is a network request; embedding with the built-in model sends no page "
                      "text anywhere.");
    }
    look.outputProgress = session.outputProgress();
    look.outputReports = session.outputReports();
    return look;
}

// The phase is asked before the form, since a form may well be unsaved during a run and the run is
// then the nearer reason. Saving has its own text because Stop is disabled in that phase.
std::optional<QString> whyEscapeStays(const KnowledgeWebsiteSession& session) {
    using Case = KnowledgeWebsiteSession::Phase::Case;
    if (session.phase().is(Case::saving))
        return QStringLiteral("The settings are still being saved: Close closes the sheet once they are.");
    if (!session.phase().is(Case::editing))
        return QStringLiteral("The run is still going: Stop ends it, and Close then closes the sheet.");
    if (!session.holdsUnsavedForm()) return std::nullopt;
    if (session.kind().isAdd())
        return QStringLiteral(
            "The website typed here is not added yet: Add and Index adds it, Close discards it.");
    return QStringLiteral(
        "The changes typed here are not saved yet: Save Settings keeps them, Close discards them.");
}

// Looks at the form and not at the phase, so a caller that must stay open during a run has to
// check that itself. Blanks typed around a text raise no question, as the session compares trimmed
// forms.
std::optional<ui::Alert> closeQuestion(const KnowledgeWebsiteSession& session) {
    if (!session.holdsUnsavedForm()) return std::nullopt;
    const bool adding = session.kind().isAdd();
    return ui::Alert{adding ? QStringLiteral("Discard the website typed here?")
                            : QStringLiteral("Discard the changes typed here?"),
                     adding ? QStringLiteral("It is not added yet: Add and Index adds it.")
                            : QStringLiteral("They are not saved yet: Save Settings keeps them."),
                     {{QStringLiteral("Discard"), true}, {QStringLiteral("Cancel")}},
                     ui::AlertStyle::warning};
}

}  // namespace quenmar::KnowledgeWebsiteSheetModel
