/*
 * Builds the document that is stored from a live conversation, and turns a stored document back
 * into a fresh session with notes for the user. On saving, make() copies the session through
 * savedSession(), reduces each added file to name, size and hash, and lists files used earlier
 * apart from those still added. On reopening, reopened() restores the added files and the engine's
 * state together or not at all, depending on whether file texts were kept. Files that do not come
 * back go into a remembered map, whose hashes let againNote() tell whether a file added again is
 * unchanged.
 */
#include "app/assist/core/LogSessionKey.h"
#include "app/conversations/LocaleTexts.h"
#include "app/conversations/ReopenedConversation.h"
#include "app/conversations/SavedConversation.h"

#include <QCryptographicHash>

#include <algorithm>

namespace quenmar {

namespace {

// Size and hash come from the same UTF-8 bytes, so the size counts bytes and not characters: a
// text of one "é" has size 2. Both are kept even without the text, because againNote() needs the
// hash later.
SavedFile savedFile(const AssistAddedFile& file, bool keepText) {
    const QByteArray bytes = file.text.toUtf8();
    return SavedFile{file.name, bytes.size(), SavedFile::fingerprint(bytes),
                     keepText ? std::optional<QString>(file.text) : std::nullopt};
}

// Files the conversation used and no longer has, by name in code-point order of their composed form.
QList<SavedFile> forgottenFiles(const QMap<QString, SavedFile>& remembered,
                                const QList<AssistAddedFile>& added) {
    // The key is a list of code points because QString compares UTF-16 units, which order
    // differently: U+1F600 starts with the unit D83D and would sort before U+FF5E, while by code
    // point it comes after.
    QList<std::pair<QList<uint>, SavedFile>> keyed;
    for (const SavedFile& file : remembered) {
        const bool addedAgain = std::any_of(added.cbegin(), added.cend(), [&](const AssistAddedFile& item) {
            return item.name == file.name;
        });
        // Only the name counts here. A file added again with other content is already in the
        // document's files, so it is not forgotten.
        if (addedAgain) continue;
        SavedFile withoutText = file;
        withoutText.text.reset();
        keyed.append({file.name.normalized(QString::NormalizationForm_C).toUcs4(), withoutText});
    }
    // Names that become equal once composed, such as "é" written as one or as two code points,
    // keep the order they had in the map.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<SavedFile> files;
    for (const auto& entry : keyed) files.append(entry.second);
    return files;
}

SavedSession savedSession(const AssistSession& session, bool keepFileTexts) {
    // The brief as it would stand with every system detached: one that repeats what a system said is not
    // kept, and one set aside for the added files comes back.
    AssistSession detached = session;
    // Detaching happens on a copy, so the live session keeps its systems. The loop walks the
    // original's list, which the calls cannot change under it.
    for (const AssistSource& source : session.sources) detached.detachSource(source.command);

    SavedSession saved;
    saved.selectedText = session.selectedText;
    saved.openingAnswer = session.openingAnswer;
    saved.turns = session.turns;
    saved.compactedBrief = detached.compactedBrief;
    // Taken from the same detached copy as the brief, so that count and brief belong together.
    saved.compactedTurnCount = detached.compactedTurnCount;
    saved.knowledge = session.knowledge;
    // The attached systems are not part of the saved session, so this flag must carry their use.
    // An empty knowledge list does not count as use.
    saved.sourceEverUsed = session.sourceEverUsed || !session.sources.isEmpty() ||
                           (session.knowledge && !session.knowledge->isEmpty());
    saved.webSearchOff = session.webSearchOff;
    // The engine's state may lean on file texts that are not saved.
    if (keepFileTexts || session.addedFiles.isEmpty()) saved.agentState = session.agentState;
    saved.databaseReports = session.databaseReports;
    saved.sourceReports = session.sourceReports;
    saved.turnSources = session.turnSources;
    saved.lastSources = session.lastSources;
    saved.showsReasoning = session.showsReasoning;
    saved.requestHistory = session.requestHistory;
    return saved;
}

}  // namespace

// The digits must stay lower-case, since againNote() compares them as plain text with the stored
// ones.
QString SavedFile::fingerprint(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

SavedConversation SavedConversation::make(const AssistSession& session,
                                          const QList<SavedTranscriptEntry>& transcript,
                                          const std::optional<AssistContext>& context, bool keepFileTexts,
                                          const QMap<QString, SavedFile>& remembered,
                                          const QStringList& forgottenSystems,
                                          const std::optional<QString>& name,
                                          const std::optional<QString>& group) {
    SavedConversation conversation;
    conversation.session = savedSession(session, keepFileTexts);
    conversation.transcript = transcript;
    for (const AssistAddedFile& file : session.addedFiles)
        conversation.files.append(savedFile(file, keepFileTexts));
    // Needs the session's added files as well as the remembered ones, so that a name does not land
    // in both lists.
    conversation.forgotten = forgottenFiles(remembered, session.addedFiles);
    // Only the name is saved, without the command word. That is enough for the note in reopened(),
    // not for attaching the system again.
    for (const AssistSource& source : session.sources) conversation.systems.append(source.name);
    conversation.systems += forgottenSystems;
    conversation.context = context;
    conversation.name = name;
    conversation.group = group;
    return conversation;
}

ReopenedConversation SavedConversation::reopened(const std::optional<QDateTime>& savedAt,
                                                 const DateFormatter& formatter) const {
    QList<SavedFile> missing;
    for (const SavedFile& file : files) {
        if (!file.text) missing.append(file);
    }
    // Must be decided before the forgotten files join the list, or a single forgotten file would
    // keep the others from returning. With two files saved with text and one forgotten, this is
    // true and one file ends up missing. It is also true when no files were saved.
    const bool filesComeBack = missing.isEmpty();
    missing += forgotten;

    ReopenedConversation result;
    AssistSession& fresh = result.session;
    // The document holds no log key, so each reopening gets a new one.
    fresh.logSessionKey = makeLogSessionKey();
    fresh.selectedText = session.selectedText;
    fresh.openingAnswer = session.openingAnswer;
    fresh.turns = session.turns;
    fresh.compactedBrief = session.compactedBrief;
    fresh.compactedTurnCount = session.compactedTurnCount;
    fresh.knowledge = session.knowledge;
    fresh.sourceEverUsed = session.sourceEverUsed;
    fresh.webSearchOff = session.webSearchOff;
    fresh.databaseReports = session.databaseReports;
    fresh.sourceReports = session.sourceReports;
    fresh.turnSources = session.turnSources;
    fresh.lastSources = session.lastSources;
    fresh.showsReasoning = session.showsReasoning;
    fresh.requestHistory = session.requestHistory;
    if (filesComeBack) {
        // Each file has a text in this branch. An empty text still counts as kept, because the
        // test above asks for presence and not for content.
        for (const SavedFile& file : files)
            fresh.addedFiles.append(AssistAddedFile{file.name, file.text.value_or(QString())});
        fresh.agentState = session.agentState;
    }

    result.notes.append(savedAt ? QStringLiteral("Reopened from ") + formatter(*savedAt) + QLatin1Char('.')
                                : QStringLiteral("Reopened."));
    for (const QString& system : systems) {
        result.notes.append(QStringLiteral("Was reading ") + system +
                            QStringLiteral(". Attach it again to go on asking it."));
    }
    // Files saved without text come first, then the forgotten ones.
    for (const SavedFile& file : missing) {
        result.notes.append(QStringLiteral("This conversation used ") + file.name + QStringLiteral(" (") +
                            fileSizeText(file.size) +
                            QStringLiteral("). Add it again to go on asking about it."));
        SavedFile withoutText = file;
        withoutText.text.reset();
        // Keyed by name, in the form make() takes for its remembered files, so the next save can
        // list them again.
        result.remembered.insert(file.name, withoutText);
    }

    result.transcript = transcript;
    result.systems = systems;
    result.context = context;
    result.name = name;
    result.group = group;
    return result;
}

QString SavedConversation::againNote(const QString& name, const SavedFile& remembered,
                                     const AssistAddedFile& now) {
    // The new text is encoded as savedFile() did it, otherwise equal texts could give different
    // hashes. The file's name plays no part in the comparison.
    if (SavedFile::fingerprint(now.text.toUtf8()) == remembered.sha256) {
        return name + QStringLiteral(" has the same content as when this conversation used it.");
    }
    return name + QStringLiteral(" has changed since this conversation used it.");
}

// The function captures nothing, so it can be kept and called at any later time.
DateFormatter SavedConversation::savedTimeFormatter() {
    return [](const QDateTime& when) { return savedTimeText(when); };
}

}  // namespace quenmar
