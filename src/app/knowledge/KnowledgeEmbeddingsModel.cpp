/*
 * Holds the embedding settings being edited and derives from them everything the settings view
 * shows. An engine state enters through `apply`, which merges it into `form_`; edits enter through
 * `editText` and `choose`, which record the field's name in `dirty_`. `dirty_` is what protects
 * unsaved edits from the next `apply`, until `markSaved` releases those that were stored.
 * `refresh` rebuilds nearly all of `look_` from the form, the state and the locks, then emits
 * `changed()`. `save` and `test` hand the form to callbacks, and the outcome comes back through
 * `show`.
 */
#include "app/knowledge/KnowledgeEmbeddingsModel.h"

#include "app/knowledge/core/KnowledgeEmbeddingCommands.h"
#include "app/knowledge/core/KnowledgeEmbeddingText.h"

#include <utility>

namespace quenmar {

namespace {

using TextMember = QString KnowledgeEmbeddingForm::*;

// The text fields of the form by field name.
TextMember textMember(const QString& name) {
    // Built once, on the first call. The keys are the names used by the rows, the locks and
    // `dirty_`, and some differ from the member they stand for: "endpoint" is `address` and
    // "queryTask" is `instruction`.
    static const QMap<QString, TextMember> members{
        {QStringLiteral("endpoint"), &KnowledgeEmbeddingForm::address},
        {QStringLiteral("deployment"), &KnowledgeEmbeddingForm::deployment},
        {QStringLiteral("model"), &KnowledgeEmbeddingForm::model},
        {QStringLiteral("revision"), &KnowledgeEmbeddingForm::revision},
        {QStringLiteral("dimensions"), &KnowledgeEmbeddingForm::dimensions},
        {QStringLiteral("queryTask"), &KnowledgeEmbeddingForm::instruction},
        {QStringLiteral("tokenLimit"), &KnowledgeEmbeddingForm::tokenLimit},
        {QStringLiteral("key"), &KnowledgeEmbeddingForm::key},
        {QStringLiteral("batchInputs"), &KnowledgeEmbeddingForm::batchInputs},
        {QStringLiteral("concurrency"), &KnowledgeEmbeddingForm::concurrency},
        {QStringLiteral("timeoutSeconds"), &KnowledgeEmbeddingForm::timeoutSeconds},
        {QStringLiteral("requestsPerMinute"), &KnowledgeEmbeddingForm::requestsPerMinute},
        {QStringLiteral("maxWaitSeconds"), &KnowledgeEmbeddingForm::maxWaitSeconds},
    };
    // An unknown name gives a null member pointer, as do "mode", "encoding" and "inputContract",
    // which are not text. Callers must test the result before using it.
    return members.value(name, nullptr);
}

// Copies one field, named as the locks name it, from one form to another.
void copyField(KnowledgeEmbeddingForm& to, const KnowledgeEmbeddingForm& from, const QString& name) {
    // The three choices have types of their own and cannot go through `textMember`, so they are
    // handled by name first. A name that matches nothing copies nothing.
    if (name == QStringLiteral("mode")) {
        to.useService = from.useService;
    } else if (name == QStringLiteral("encoding")) {
        to.encoding = from.encoding;
    } else if (name == QStringLiteral("inputContract")) {
        to.inputCheck = from.inputCheck;
    } else if (const TextMember member = textMember(name)) {
        to.*member = from.*member;
    }
}

// Unlike a plain lookup, the caller names the result for an index out of range, such as the -1 of
// an empty selection. The range is tested before the cast to an unsigned type.
template <class E>
E caseAt(int index, E fallback) {
    const auto cases = allCases<E>();
    return index >= 0 && index < int(cases.size()) ? cases[std::size_t(index)] : fallback;
}

}  // namespace

// Each name here also has to be known to `textMember` or `choose`, or edits of that row would be
// dropped. `refresh` uses the same names as keys of `look_.fields` and to look up locks. The mode
// has no row, because its state is kept in separate members of `look_`.
const QList<KnowledgeEmbeddingsModel::FieldRow>& KnowledgeEmbeddingsModel::fieldRows() {
    static const QList<FieldRow> rows{
        {QStringLiteral("endpoint"), QStringLiteral("Address"),
         QStringLiteral("https://embeddings.example.com/v1/embeddings"), false},
        {QStringLiteral("deployment"), QStringLiteral("Deployment name"), QStringLiteral("embed"), false},
        {QStringLiteral("model"), QStringLiteral("Model"), QStringLiteral("org/model-x"), false},
        {QStringLiteral("revision"), QStringLiteral("Revision"),
         QStringLiteral("a commit or release that never moves"), false},
        {QStringLiteral("dimensions"), QStringLiteral("Dimensions"), QStringLiteral("1024"), false},
        {QStringLiteral("encoding"), QStringLiteral("Encoding"), QString(), false},
        {QStringLiteral("queryTask"), QStringLiteral("Instruction"),
         QStringLiteral("find the passage that answers the question"), false},
        {QStringLiteral("tokenLimit"), QStringLiteral("Token limit"), QStringLiteral("8192"), false},
        {QStringLiteral("key"), QStringLiteral("Key"), QStringLiteral("Not saved"), false},
        {QStringLiteral("inputContract"), QStringLiteral("Input check"), QString(), true},
        {QStringLiteral("batchInputs"), QStringLiteral("Batch size"), QStringLiteral("32"), true},
        {QStringLiteral("concurrency"), QStringLiteral("Concurrency"), QStringLiteral("2"), true},
        {QStringLiteral("timeoutSeconds"), QStringLiteral("Timeout (seconds)"), QStringLiteral("60"), true},
        {QStringLiteral("requestsPerMinute"), QStringLiteral("Requests a minute"),
         QStringLiteral("0 (no limit)"), true},
        {QStringLiteral("maxWaitSeconds"), QStringLiteral("Longest wait (seconds)"), QStringLiteral("1200"),
         true},
    };
    return rows;
}

// The order is fixed by `choose`, which takes index 1 as the service and any other index as the
// built-in model.
QStringList KnowledgeEmbeddingsModel::modeItems() {
    return {QStringLiteral("Built-in model (runs on this computer)"), QStringLiteral("Organization service")};
}

// `choose` turns the selected position into a case through `allCases`, so these texts must stay in
// the order of the `KnowledgeEncoding` cases.
QStringList KnowledgeEmbeddingsModel::encodingItems() {
    return {QStringLiteral("Plain"), QStringLiteral("Instruction on questions"),
            QStringLiteral("Retrieval prefix")};
}

// The same rule ties this list to the order of `KnowledgeInputCheck`: a text moved without its
// case would store a different check from the one the user picked.
QStringList KnowledgeEmbeddingsModel::inputCheckItems() {
    return {QStringLiteral("The service rejects over-long text"),
            QStringLiteral("The service has a /tokenize route"),
            QStringLiteral("Quenmar's own BGE tokenizer"),
            QStringLiteral("Cannot be checked (documents are not indexed)")};
}

// Fills `look_` before any state has arrived. Until then nothing is locked or forbidden.
KnowledgeEmbeddingsModel::KnowledgeEmbeddingsModel(QObject* parent) : QObject(parent) {
    refresh();
}

// Merges a new state without losing unsaved edits. If the user typed 1024 for the dimensions and
// the state holds 768, the form keeps 1024; if the organization locks that field, the edit is
// dropped and 768 is shown.
void KnowledgeEmbeddingsModel::apply(const KnowledgeEmbeddingState& state, bool keySaved) {
    state_ = state;
    const KnowledgeEmbeddingForm stored = KnowledgeEmbeddingForm::from(state);
    for (const QString& name : KnowledgeEmbeddingState::lockNames()) {
        // The lock is tested first so that it wins over an edit. Taking the name out of `dirty_`
        // also lets later states update the field.
        if (state.isLocked(name)) {
            dirty_.remove(name);
            copyField(form_, stored, name);
        } else if (!dirty_.contains(name)) {
            copyField(form_, stored, name);
        }
    }
    // A typed key that is not saved yet survives a new state; otherwise the field is emptied, and
    // only `keySaved_` tells the view that a key exists, through the placeholder.
    if (!dirty_.contains(QStringLiteral("key"))) form_.key.clear();
    keySaved_ = keySaved;
    refresh();
}

// Compares the form as it is now with the one that was saved, because the user may have typed on
// meanwhile. If model "a" was saved and the field now says "b", the field stays dirty and the next
// `apply` keeps "b". Without this call, saved fields would go on ignoring new states.
void KnowledgeEmbeddingsModel::markSaved(const KnowledgeEmbeddingForm& saved) {
    const QMap<QString, QString> now = KnowledgeEmbeddingForm::values(form_);
    const QMap<QString, QString> then = KnowledgeEmbeddingForm::values(saved);
    for (auto it = dirty_.begin(); it != dirty_.end();) {
        if (now.value(*it) == then.value(*it)) {
            // `erase` returns the following element, so the iterator is advanced by hand only in
            // the other branch.
            it = dirty_.erase(it);
        } else {
            ++it;
        }
    }
}

// `refresh` never touches `result`, so the message stays until the next call replaces it.
void KnowledgeEmbeddingsModel::show(const ui::StatusText& result) {
    look_.result = result;
    emit changed();
}

// Being busy affects only the two buttons, so a full `refresh` is not needed; `saveAllowed_` still
// holds the verdict of the last one.
void KnowledgeEmbeddingsModel::setBusy(bool busy) {
    busy_ = busy;
    updateButtons();
    emit changed();
}

// Records the text and marks the field, but emits no `changed()`. Names that are not text fields
// are ignored.
void KnowledgeEmbeddingsModel::editText(const QString& field, const QString& text) {
    const TextMember member = textMember(field);
    if (!member) return;
    form_.*member = text;
    markDirty(field);
}

// A choice can change which rows are shown or enabled, so unlike typing it ends with a full
// `refresh`. An unknown field returns before anything is marked.
void KnowledgeEmbeddingsModel::choose(const QString& field, int index) {
    if (field == QStringLiteral("mode")) {
        form_.useService = index == 1;
    } else if (field == QStringLiteral("encoding")) {
        form_.encoding = caseAt(index, KnowledgeEncoding::plain);
    } else if (field == QStringLiteral("inputContract")) {
        form_.inputCheck = caseAt(index, KnowledgeInputCheck::unverified);
    } else {
        return;
    }
    markDirty(field);
    refresh();
}

void KnowledgeEmbeddingsModel::setAdvancedOpen(bool open) {
    advancedOpen_ = open;
    refresh();
}

// Passes on the whole form, not just the edited fields. `dirty_` is left alone, since nothing
// counts as stored until `markSaved` is called.
void KnowledgeEmbeddingsModel::save() {
    // Which fields a service needs (an address, or a deployment alone; a model the engine may fill) is the
    // engine's to judge: it answers a save it cannot use, and that answer is shown.
    if (onSave) onSave(form_);
}

void KnowledgeEmbeddingsModel::test() {
    // Without a state there are no saved settings to compare the form with.
    if (!state_) {
        show(ui::StatusText::failure(notLoaded));
        return;
    }
    // The engine tests the settings it holds: a key typed beside a changed address would go to the old
    // host while the privacy line names the new one.
    KnowledgeEmbeddingForm onScreen = form_;
    KnowledgeEmbeddingForm saved = KnowledgeEmbeddingForm::from(*state_);
    // Both copies are set to the service, so a difference in mode alone does not block a test: a
    // user whose saved mode is the built-in model can still test service settings that are already
    // saved.
    onScreen.useService = saved.useService = true;
    if (KnowledgeEmbeddingCommands::setArguments(onScreen, state_->locked) !=
        KnowledgeEmbeddingCommands::setArguments(saved, state_->locked)) {
        show(ui::StatusText::failure(testNeedsSave));
        return;
    }
    // The form itself is passed, not the copy whose mode was changed for the comparison.
    if (onTest) onTest(form_);
}

// A locked field is never marked, as its value belongs to the organization and not to the user.
void KnowledgeEmbeddingsModel::markDirty(const QString& field) {
    if (!isLocked(field)) dirty_.insert(field);
}

// Before the first state arrives nothing counts as locked.
bool KnowledgeEmbeddingsModel::isLocked(const QString& field) const {
    return state_ && state_->isLocked(field);
}

void KnowledgeEmbeddingsModel::refresh() {
    // The whole pass follows the choice read here, also when a forbidden service turns it back below.
    const bool service = form_.useService;
    // The address on screen decides the host named in the privacy line; the host of the saved
    // state is used only when the typed address yields none. Both may be missing, and the text is
    // then built without a host.
    if (service) {
        std::optional<QString> host = KnowledgeEmbeddingState::hostOf(form_.address);
        if (!host && state_) host = state_->host();
        look_.privacy = KnowledgeEmbeddingText::servicePrivacy(host);
    } else {
        look_.privacy = builtInPrivacy;
    }
    look_.serviceRowsShown = service;
    look_.advancedRowsShown = service && advancedOpen_;
    look_.disclosureShown = service;

    for (const FieldRow& row : fieldRows()) {
        // The key is left out of the lock test, so its row stays enabled.
        const bool locked = row.name != QStringLiteral("key") && isLocked(row.name);
        look_.fields[row.name] = {!locked, locked ? setByOrganization : QString()};
    }
    // Has to follow the loop, which has just enabled every row without a lock. With the plain
    // encoding, the instruction is disabled although it carries no lock text.
    look_.fields[QStringLiteral("queryTask")].enabled =
        form_.encoding == KnowledgeEncoding::instruct && !isLocked(QStringLiteral("queryTask"));

    const bool modeLocked = isLocked(QStringLiteral("mode"));
    look_.modeEnabled = !modeLocked;
    look_.modeLock = modeLocked ? setByOrganization : QString();

    // Enabled again as soon as a state no longer forbids the service.
    const bool forbidden = state_ && state_->forbidsService();
    look_.serviceItemEnabled = !forbidden;
    // Changes the form itself, so the next pass takes the built-in branch above.
    if (forbidden) form_.useService = false;

    // Collected afresh on each pass: the engine's errors first, then the organization's notices.
    // With none of them the joined text is empty.
    QStringList notices;
    if (state_) {
        for (const KnowledgeEmbeddingMessage& error : state_->errors) notices << error.message;
        if (state_->managedState == QStringLiteral("failed")) {
            notices << QStringLiteral(
                "Your organization's embedding setting could not be read, so organization services are "
                "refused. The built-in model keeps working.");
        }
        if (forbidden) notices << QStringLiteral("Your organization does not allow an embedding service.");
    }
    look_.notice = notices.join(QLatin1Char('\n'));

    // Uses the choice read at the start of the pass. `form_.useService` may just have been
    // cleared, and testing it here would always allow saving.
    saveAllowed_ = !(forbidden && service);
    updateButtons();
    look_.keyPlaceholder =
        keySaved_ ? QStringLiteral("Saved. Type to replace.") : QStringLiteral("Not saved");
    emit changed();
}

// Emits nothing itself, so each caller emits `changed()` afterwards. Testing depends only on
// `busy_`, while saving also needs the verdict from `refresh`.
void KnowledgeEmbeddingsModel::updateButtons() {
    look_.saveEnabled = saveAllowed_ && !busy_;
    look_.testEnabled = !busy_;
}

}  // namespace quenmar
