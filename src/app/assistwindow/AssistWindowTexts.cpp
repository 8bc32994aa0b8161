#include "app/assistwindow/AssistWindowTexts.h"

#include "common/Graphemes.h"
#include "common/TrimBlanks.h"

namespace quenmar::AssistWindowTexts {

namespace {

constexpr std::int64_t kStatusLength = 140;
constexpr std::int64_t kSentenceSearch = 160;
constexpr qsizetype kReasoningLines = 12;

}  // namespace

QString taskTitle(AssistTask task) {
    switch (task) {
        case AssistTask::explain:
            return QStringLiteral("Explanation");
        case AssistTask::draftReply:
            return QStringLiteral("Suggested Reply");
        case AssistTask::translate:
            return QStringLiteral("Translation");
    }
    return {};
}

QString runningStatus(AssistTask task) {
    switch (task) {
        case AssistTask::explain:
            return QStringLiteral("Explaining the selection…");
        case AssistTask::draftReply:
            return QStringLiteral("Drafting a reply…");
        case AssistTask::translate:
            return QStringLiteral("Translating the selection…");
    }
    return {};
}

namespace {

QString keepingSentence(AssistKeeping keeping, const QString& unkept) {
    switch (keeping) {
        case AssistKeeping::kept:
            return QStringLiteral(
                "This conversation is kept on this computer, and you can open it again from History.");
        case AssistKeeping::keptWithoutHistory:
            return QStringLiteral(
                "This conversation is kept on this computer; History lists it while Tabs in Ask is on.");
        case AssistKeeping::notKept:
            break;
    }
    return unkept;
}

constexpr AssistKeeping kKeepings[] = {AssistKeeping::notKept, AssistKeeping::kept,
                                       AssistKeeping::keptWithoutHistory};

}  // namespace

QString chatIntroduction(AssistKeeping keeping) {
    return QStringLiteral("Ask a question below. ") +
           keepingSentence(keeping, QStringLiteral("This chat is not saved and disappears when you close "
                                                   "this window, unless you save the transcript.")) +
           QStringLiteral("\n\nType /help for what else you can do.");
}

QString followUpNote(AssistKeeping keeping) {
    return QStringLiteral("Ask a follow-up below, or type /help for what else you can do. ") +
           keepingSentence(keeping, QStringLiteral("This session is not saved and ends when you close this "
                                                   "window."));
}

std::optional<QString> keepingNote(const QString& note, AssistKeeping keeping) {
    for (const AssistKeeping said : kKeepings) {
        if (note == chatIntroduction(said)) return chatIntroduction(keeping);
        if (note == followUpNote(said)) return followUpNote(keeping);
    }
    return std::nullopt;
}

QString escapeKeepsQuestion(bool tab) {
    return tab ? QStringLiteral(
                     "The question typed here is not sent yet: Return sends it, Ctrl+W closes the tab.")
               : QStringLiteral(
                     "The question typed here is not sent yet: Return sends it, Ctrl+W closes the window.");
}

QString chatStatus(const QString& model) {
    return QStringLiteral("Using ") + model + QStringLiteral(". No text was selected or sent.");
}

QString sanitizedStatus(const QStringList& placeholders) {
    QString status;
    if (placeholders.isEmpty()) {
        status = QStringLiteral("Nothing in the selection needed redacting.");
    } else {
        status = QStringLiteral("Replaced %1 value%2: %3.")
                     .arg(QString::number(placeholders.size()),
                          placeholders.size() == 1 ? QString() : QStringLiteral("s"),
                          placeholders.join(QStringLiteral(", ")));
    }
    return status + QStringLiteral(" Your document and clipboard are unchanged.");
}

ui::StatusText resultStatus(const AssistResult& result, const QLocale& locale) {
    if (result.task == AssistTask::translate && result.targetLanguageName) {
        return {QStringLiteral("Translated to ") + *result.targetLanguageName +
                    QStringLiteral(". Nothing in your document has changed."),
                ui::Tone::secondary};
    }
    if (!result.warnings.isEmpty()) return {result.warnings.join(QLatin1Char(' ')), ui::Tone::orange};
    QString omission;
    if (result.omittedCharacters >= 1) {
        omission = QStringLiteral(" ") + locale.toString(result.omittedCharacters) +
                   QStringLiteral(" characters from the middle of the selection were not sent.");
    }
    return {QStringLiteral("Generated with ") + result.model +
                QStringLiteral(". Nothing was changed in your document.") + omission,
            ui::Tone::secondary};
}

QString errorStatus(const QString& message) {
    QString line = message;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line = line.trimmed();
    if (characterCount(line) <= kStatusLength) return line;
    const QString opening = leadingCharacters(line, kSentenceSearch);
    const qsizetype stop = opening.lastIndexOf(QLatin1Char('.'));
    if (stop >= 0) return opening.left(stop + 1);
    return leadingCharacters(line, kStatusLength);
}

bool statusHoldsWhole(const QString& message) {
    const QString line = message.trimmed();
    return !line.contains(QLatin1Char('\n')) && errorStatus(message) == line;
}

ui::StatusText contextLine(const AssistContext& context, const QLocale& locale) {
    const QString used =
        QStringLiteral("Context ") + QString::number(context.percent) + QStringLiteral("% used.");
    const QString left = context.remaining >= 1 ? QStringLiteral(" ") + locale.toString(context.remaining) +
                                                      QStringLiteral(" tokens left.")
                                                : QString();
    if (context.state == QLatin1String("full")) {
        return {used + QStringLiteral(
                           " Your next question will try to make room by summarizing older turns. Save "
                           "the transcript to keep the full detail."),
                ui::Tone::orange};
    }
    if (context.state == QLatin1String("compact")) {
        return {used + left +
                    QStringLiteral(
                        " Earlier turns will be summarized on your next question; your selection is not."),
                ui::Tone::orange};
    }
    return {used + left, ui::Tone::secondary};
}

std::optional<QString> contextToolTip(const AssistContext& context, const QLocale& locale) {
    if (!context.window) return std::nullopt;
    return QStringLiteral("Window: ") + *context.window + QStringLiteral(", ") +
           locale.toString(context.used) + QStringLiteral(" tokens used, ") +
           locale.toString(context.remaining) +
           QStringLiteral(
               " left.\n\nYour selection is never summarized — each question is given the part of it "
               "that question is about. It is the conversation that gets compacted.");
}

QString reasoningLines(const QString& reasoning) {
    QStringList lines;
    for (const QString& piece : reasoning.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = trimSpacesAndTabs(piece);
        if (!line.isEmpty()) lines.append(line);
    }
    if (lines.size() > kReasoningLines) {
        const qsizetype more = lines.size() - kReasoningLines;
        lines.resize(kReasoningLines);
        lines.append(QStringLiteral("… ") + QString::number(more) +
                     QStringLiteral(" more lines of reasoning"));
    }
    return lines.join(QLatin1Char('\n'));
}

bool isReopenNote(const QString& text) {
    const auto between = [&](QLatin1StringView start, QLatin1StringView end) {
        return text.startsWith(start) && text.endsWith(end);
    };
    return text == QLatin1String("Reopened.") ||
           between(QLatin1StringView("Reopened from "), QLatin1StringView(".")) ||
           between(QLatin1StringView("Was reading "),
                   QLatin1StringView(". Attach it again to go on asking it.")) ||
           between(QLatin1StringView("This conversation used "),
                   QLatin1StringView(". Add it again to go on asking about it."));
}

}  // namespace quenmar::AssistWindowTexts
