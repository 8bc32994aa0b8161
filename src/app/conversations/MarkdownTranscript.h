#pragma once

// The Markdown document saved from an Assist window: the questions, the answers with their own headings
// kept below the document's, the notes, the evidence, and for every answer the statements and reasoning
// behind it.

#include "app/conversations/TranscriptPart.h"

#include <QChar>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <utility>

namespace quenmar::MarkdownTranscript {

// Off when QUENMAR_MARKDOWN_TRANSCRIPT says so (spaces and tabs around the value ignored); read anew on
// every use.
bool enabled();

QString build(const QList<TranscriptPart>& parts, const QDateTime& when, const QTimeZone& timeZone,
              const QString& footer);

// A question as plain paragraphs, or fenced as "text" when any of its lines would read as Markdown syntax.
QString questionBlock(const QString& question);
// The text between backtick fences longer than any line of backticks alone inside it.
QString fence(const QString& text, const QString& info);
// The length and character of the code fence a line opens, if it opens one.
std::optional<std::pair<int, QChar>> opensFence(const QString& line);
// Every ATX heading outside fenced blocks moved `levels` deeper, at most to level 6.
QString demoteHeadings(const QString& text, int levels);
// The text as one code span, whatever backticks it holds.
QString inlineCode(const QString& text);
// Line feeds and carriage returns removed from the end, and from the start when `leading`. A carriage
// return directly followed by a line feed is one character that is neither, and stops the trimming.
QString trimNewlines(const QString& text, bool leading);
// The activity's heading and one list item per line, then its reasoning; empty when it has neither.
QString activityMarkdown(const AssistActivity& activity, bool showingReasoning);

}  // namespace quenmar::MarkdownTranscript
