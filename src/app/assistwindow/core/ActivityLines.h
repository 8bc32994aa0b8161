#pragma once

// What the engine did for one question, and the display lines made from its database steps. Every place
// that shows an activity (the reader, the window's activity block, the plain-text copy, the Markdown
// export) turns the steps into lines here, so wording, marks and tones are the same everywhere.

#include "app/conversations/core/AssistProgress.h"
#include "app/engine/AssistDatabaseQuery.h"
#include "app/ui/Tone.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// One line of an activity list.
struct ActivityLine {
    enum class Kind { statement, prose };

    QString text;  // always one line
    Kind kind = Kind::prose;
    ui::Tone tone = ui::Tone::label;
    std::optional<QString> raw;  // statement lines only: the statement as the engine sent it
    // Drawn in the answer accent instead of the tone: a system's header among the steps of several, and a
    // restored earlier question. The accent is the user's setting, not a status, so no tone stands for it.
    bool accented = false;

    // Lines that look the same are equal, whatever their full statements.
    bool operator==(const ActivityLine& other) const {
        return text == other.text && kind == other.kind && tone == other.tone && accented == other.accented;
    }
};

// The steps of one question, its reasoning and its state word.
struct AssistActivity {
    std::optional<QString> source;  // the attached system the question read, when known
    QList<AssistDatabaseQuery> queries;
    QString reasoning;
    QString state;

    bool operator==(const AssistActivity&) const = default;

    // One line over the steps, ending with ":".
    QString heading() const;

    // Folds one progress line of the running question into `queries`. A statement is listed when it starts
    // ("running"); its outcome later overwrites that entry, so the list keeps the order of starting.
    void receive(const AssistProgress& progress, bool showingReasoning);
    // Ends the activity with a state word; statements still running become "incomplete".
    void finish(const QString& finalState);
    // "Activity · <source> · <state> · <n> updates", without the source and the count when there are none.
    QString title() const;
    // The heading and the lines, then the reasoning under "Thinking:", as plain text.
    QString transcript(bool showingReasoning) const;
};

// The display lines of a list of steps. With two or more systems among the steps, each system's lines
// are preceded by a header whenever the system changes.
QList<ActivityLine> activityLines(const QList<AssistDatabaseQuery>& queries, bool showingReasoning);
// The texts of activityLines, in order.
QStringList databaseQueryLines(const QList<AssistDatabaseQuery>& queries, bool showingReasoning);
// The text cut at every white-space character, empty pieces dropped, the rest joined with single spaces.
QString oneLine(const QString& text);

}  // namespace quenmar
