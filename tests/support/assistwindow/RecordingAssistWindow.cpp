/*
 * Stands in for an assist window without drawing one: what it is told is kept in members for tests
 * to read, and several operations also add a line to `calls`. The transcript is a list of items in
 * the order they were appended, found again by their `AssistTranscriptItem`. Two optional partners
 * take part: `host` is told of presenting, hiding, closing and title changes and decides whether
 * the window is shown, and `events` hears of closing, title changes and a taken suggestion. Either
 * may be null.
 */
#include "support/assistwindow/RecordingAssistWindow.h"

#include <QColor>

#include <algorithm>

namespace quenmar::test {

namespace {

QString kindName(RecordingAssistWindow::Item::Kind kind) {
    using Kind = RecordingAssistWindow::Item::Kind;
    switch (kind) {
        case Kind::bubble:
            return QStringLiteral("bubble");
        case Kind::activity:
            return QStringLiteral("activity");
        case Kind::draft:
            return QStringLiteral("draft");
        case Kind::evidence:
            return QStringLiteral("evidence");
        case Kind::webApproval:
            return QStringLiteral("approval");
        case Kind::logo:
            return QStringLiteral("logo");
    }
    // Reached only by a value outside the named kinds.
    return {};
}

}  // namespace

RecordingAssistWindow::RecordingAssistWindow() {
    // A light palette, as Fusion's.
    palette.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
}

// One line per item, for comparing a whole transcript at once: a draft with the text Hello gives
// `draft:Hello`, a logo just `logo`, and a bubble starts with its role instead of its kind. The
// text is the one handed over, not `shownText`, which `bubbleText` prefers.
QStringList RecordingAssistWindow::outline() const {
    QStringList lines;
    for (const Item& item : transcript) {
        switch (item.kind) {
            case Item::Kind::bubble:
                lines.append(rawValue(item.role) + QLatin1Char(':') + item.text);
                break;
            case Item::Kind::evidence:
            case Item::Kind::draft:
                lines.append(kindName(item.kind) + QLatin1Char(':') + item.text);
                break;
            default:
                lines.append(kindName(item.kind));
        }
    }
    return lines;
}

// The pointer leads into `transcript`, so it must not be kept across appending or removing items.
// Null when the item is not there.
const RecordingAssistWindow::Item* RecordingAssistWindow::find(AssistTranscriptItem item) const {
    const auto found = std::find_if(transcript.begin(), transcript.end(),
                                    [item](const Item& candidate) { return candidate.item == item; });
    return found == transcript.end() ? nullptr : &*found;
}

RecordingAssistWindow::Item* RecordingAssistWindow::findItem(AssistTranscriptItem item) {
    // Reuses the const search; casting the const away is allowed because this object is not const
    // here.
    return const_cast<Item*>(std::as_const(*this).find(item));
}

// Searched from the end, so the newest item of the kind is found.
const RecordingAssistWindow::Item* RecordingAssistWindow::last(Item::Kind kind) const {
    for (auto it = transcript.rbegin(); it != transcript.rend(); ++it)
        if (it->kind == kind) return &*it;
    return nullptr;
}

// Whole entries are compared: `suggest 3` is counted only when asked for with its number.
int RecordingAssistWindow::count(const QString& call) const {
    return int(calls.count(call));
}

// Plays the user's click: `events` is asked first, and a refusal, or no `events` at all, leaves
// the window as it was. Unlike `closeWindow` it adds nothing to `calls` and does not tell the
// host.
bool RecordingAssistWindow::pressWindowCloseButton() {
    if (!events || !events->windowShouldClose(true)) return false;
    visible = false;
    events->windowWillClose();
    return true;
}

void RecordingAssistWindow::setEvents(AssistWindowEvents* next) {
    events = next;
}

void RecordingAssistWindow::setTitle(const QString& title) {
    // An unchanged title is dropped here, so `windowTitleChanged` is sent only for a real change.
    if (title == shownTitle) return;
    shownTitle = title;
    if (host) host->setPageTitle(&object_, title);
    // Sent last, so a handler that reads the title finds the new one here and in the host.
    if (events) events->windowTitleChanged();
}

bool RecordingAssistWindow::isShown() const {
    // With a host, `visible` is not consulted: in `FakeAssistTabHost` a page behind another tab is
    // not shown, even though it was presented.
    return host ? host->isVisible(const_cast<QObject*>(&object_)) : visible;
}

void RecordingAssistWindow::present() {
    visible = true;
    calls.append(QStringLiteral("present"));
    if (host) host->present(&object_);
}

void RecordingAssistWindow::orderOut() {
    visible = false;
    calls.append(QStringLiteral("orderOut"));
    if (host) host->orderOut(&object_);
}

// Closes without asking `windowShouldClose`. The host drops the page before `windowWillClose` is
// sent, so a handler already finds it closed there.
void RecordingAssistWindow::closeWindow() {
    calls.append(QStringLiteral("close"));
    visible = false;
    if (host) host->closePage(&object_);
    if (events) events->windowWillClose();
}

// Leaves `visible` alone: giving up the presence does not hide the window.
void RecordingAssistWindow::releasePresence() {
    calls.append(QStringLiteral("release"));
    if (host) host->release(&object_);
}

void RecordingAssistWindow::setTabbing(AssistTabbingMode mode, const QString& identifier) {
    tabbingMode = mode;
    tabbingIdentifier = identifier;
}

void RecordingAssistWindow::apply(const AssistWindowControls& next) {
    controls = next;
    // Counts every call, also one with the same controls as before, so a test can tell whether an
    // update took place.
    ++applied;
}

void RecordingAssistWindow::setComposerText(const QString& text, int caretAt) {
    composer = text;
    caret = caretAt;
}

void RecordingAssistWindow::selectDetail(AnswerDetail detail) {
    detailWord = rawValue(detail);
}

void RecordingAssistWindow::appendBubble(AssistTranscriptItem item, MessageRole role, const QString& text) {
    transcript.append({.item = item, .kind = Item::Kind::bubble, .role = role, .text = text});
}

void RecordingAssistWindow::replaceBubble(AssistTranscriptItem item, MessageRole role, const QString& text) {
    // The whole item is replaced in its place in the transcript, so fields not named here return
    // to their defaults. An unknown item is ignored.
    if (Item* found = findItem(item))
        *found = {.item = item, .kind = Item::Kind::bubble, .role = role, .text = text};
}

void RecordingAssistWindow::appendActivity(AssistTranscriptItem item, const std::optional<QString>& source) {
    transcript.append({.item = item, .kind = Item::Kind::activity, .source = source});
}

void RecordingAssistWindow::refreshActivity(AssistTranscriptItem item, const AssistActivity& activity,
                                            bool showingReasoning) {
    Item* found = findItem(item);
    // A refresh for an item no longer in the transcript is ignored and not counted.
    if (!found) return;
    found->activity = activity;
    found->showingReasoning = showingReasoning;
    ++found->refreshes;
}

void RecordingAssistWindow::appendDraft(AssistTranscriptItem item) {
    transcript.append({.item = item, .kind = Item::Kind::draft});
}

void RecordingAssistWindow::showDraft(AssistTranscriptItem item, const QString& draft) {
    // The draft is replaced, not added to, so each call has to pass the full text so far.
    if (Item* found = findItem(item)) found->text = draft;
}

void RecordingAssistWindow::appendEvidence(AssistTranscriptItem item, const QString& supporting) {
    transcript.append({.item = item, .kind = Item::Kind::evidence, .text = supporting});
}

void RecordingAssistWindow::appendWebApproval(
    AssistTranscriptItem item, const QList<PendingWebApproval>& items,
    std::function<void(const QList<WebApprovalDecision>&)> onDecided) {
    // Nothing is decided here: the callback waits in the item until a test calls it with the
    // decisions.
    transcript.append({.item = item,
                       .kind = Item::Kind::webApproval,
                       .approvals = items,
                       .onDecided = std::move(onDecided)});
}

void RecordingAssistWindow::appendEmptyStateLogo(AssistTranscriptItem item) {
    transcript.append({.item = item, .kind = Item::Kind::logo});
}

void RecordingAssistWindow::removeItem(AssistTranscriptItem item) {
    transcript.removeIf([item](const Item& candidate) { return candidate.item == item; });
}

void RecordingAssistWindow::setFrame(const QRect& next) {
    frameNow = next;
    // Keeps each frame in order, repeated ones included, while `frameNow` holds the latest. The
    // host is not told.
    frames.append(next);
}

std::optional<QRect> RecordingAssistWindow::screenAvailableGeometry() const {
    if (!screen) return std::nullopt;
    return QRect(screenOrigin, *screen);
}

void RecordingAssistWindow::showSuggestions(const QList<AssistSuggestion>& next) {
    calls.append(QStringLiteral("suggest %1").arg(next.size()));
    // An empty list clears like `dismissSuggestions`, but is recorded as `suggest 0`.
    if (next.isEmpty()) {
        suggestions.clear();
        selectedSuggestion = 0;
        return;
    }
    suggestions = next;
    // The selection keeps its position where the new list allows it: with index 4 selected, a list
    // of two moves it to 1. This keeps the index valid for `takeSelectedSuggestion`.
    selectedSuggestion = std::clamp(selectedSuggestion, 0, int(next.size()) - 1);
}

void RecordingAssistWindow::dismissSuggestions() {
    calls.append(QStringLiteral("dismiss"));
    suggestions.clear();
    selectedSuggestion = 0;
}

void RecordingAssistWindow::moveSuggestionSelection(int step) {
    if (suggestions.isEmpty()) return;
    const int count = int(suggestions.size());
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // count: of three, a step of -1 from 0 gives -1, then 2; a step of 1 from 2 gives 0.
    selectedSuggestion = ((selectedSuggestion + step) % count + count) % count;
}

bool RecordingAssistWindow::takeSelectedSuggestion() {
    // A suggestion without a completion cannot be taken; false tells the caller that nothing was.
    if (suggestions.isEmpty() || suggestions[selectedSuggestion].completion.isEmpty()) return false;
    if (events) events->take(suggestions[selectedSuggestion]);
    return true;
}

void RecordingAssistWindow::popUpMenu(const AssistMenu& menu, AssistMenuAnchor anchor) {
    // Only noted, with no entry chosen; a test picks from the stored menu itself.
    menus.append({anchor, menu});
}

QString RecordingAssistWindow::bubbleText(AssistTranscriptItem item) const {
    const Item* found = find(item);
    // A `shownText` that is set wins even when it is empty; an unknown item gives a null string.
    return found ? found->shownText.value_or(found->text) : QString();
}

void RecordingAssistWindow::reveal(AssistTranscriptItem item) {
    calls.append(QStringLiteral("reveal %1").arg(item));
}

void RecordingAssistWindow::beginChoiceSheet(const ui::Alert& alert, const QStringList& choices,
                                             std::function<void(ui::AlertAnswer, int)> done) {
    // Returns at once with the sheet unanswered; a test answers by calling the stored `done`.
    choiceSheets.append({alert, choices, std::move(done)});
}

}  // namespace quenmar::test
