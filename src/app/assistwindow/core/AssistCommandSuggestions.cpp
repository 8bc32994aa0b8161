/*
 * Computes the rows offered while a slash command is typed, and the help text. `suggestions`
 * splits the composer's text at the first space: without one, `commands` matches the word against
 * the built-ins and the extensions, and after one, `arguments` lists what fits that command.
 * Matching is by prefix on lower-cased input, while completions keep the spelling of the table or
 * catalogue. `help` reads the same `builtIns` table, so a command added there shows up in both
 * places.
 */
#include "app/assistwindow/core/AssistCommandSuggestions.h"

#include <QStringList>

#include <algorithm>

namespace quenmar::AssistCommandSuggestions {

namespace {

const QString kStopReading = QStringLiteral("stop reading it");

QString slash(const QString& word) {
    return QLatin1Char('/') + word;
}

QList<AssistSuggestion> commands(const QString& prefix, const QList<ExtensionDescription>& extensions) {
    // Typing just "/" gives an empty prefix, which matches every command.
    const QString typed = prefix.toLower();
    QList<AssistSuggestion> rows;
    for (const AssistBuiltInCommand& command : builtIns()) {
        // The table's name is compared without lower-casing, so names in `builtIns` must be lower
        // case to be found.
        if (!command.name.startsWith(typed)) continue;
        const bool hasArgument = !command.argument.isEmpty();
        // The trailing space matters: once the row is taken, `suggestions` sees a space and moves
        // on to the argument rows. "/re" offers the completion "/reasoning " under the title
        // "/reasoning on|off".
        rows.append({slash(command.name) + (hasArgument ? QStringLiteral(" ") : QString()),
                     slash(command.name) + (hasArgument ? QLatin1Char(' ') + command.argument : QString()),
                     command.detail, hasArgument, true});
    }
    for (const ExtensionDescription& extension : extensions) {
        if (!extension.command.toLower().startsWith(typed)) continue;
        const QString configured = extension.sources.isEmpty()
                                       ? QStringLiteral(" — none configured yet")
                                       : QStringLiteral(" — ") + QString::number(extension.sources.size()) +
                                             QStringLiteral(" configured");
        // An extension expects an argument even with no connections; taking the row then leads to
        // the "Nothing configured" row from `arguments`.
        rows.append({slash(extension.command) + QLatin1Char(' '),
                     slash(extension.command) + QLatin1Char(' ') + extension.argument,
                     extension.summary + configured, true, true});
    }
    return rows;
}

// `command` must arrive in lower case, as `suggestions` passes it, because it is compared with
// lower-cased names.
QList<AssistSuggestion> arguments(const QString& command, const QString& argument,
                                  const QList<ExtensionDescription>& extensions) {
    const QString typed = argument.toLower();
    QList<AssistSuggestion> rows;
    // Tested before the catalogue, so the built-in takes precedence over an extension of the same
    // name. An argument of "o" keeps both options, "of" just the second.
    if (command == QLatin1String("reasoning")) {
        const std::pair<const char*, const char*> options[] = {{"on", "show the working before each answer"},
                                                               {"off", "hide it"}};
        for (const auto& [option, detail] : options) {
            const QString word = QString::fromLatin1(option);
            if (!word.startsWith(typed)) continue;
            rows.append(
                {QStringLiteral("/reasoning ") + word, word, QString::fromLatin1(detail), false, true});
        }
        return rows;
    }
    const auto extension =
        std::find_if(extensions.cbegin(), extensions.cend(),
                     [&](const ExtensionDescription& e) { return e.command.toLower() == command; });
    // Built-ins that take no argument also end here with no rows, unless an extension shares their
    // name.
    if (extension == extensions.cend()) return rows;
    if (extension->sources.isEmpty()) {
        // The notice is shown only until something is typed after the space. Its empty completion
        // marks it as a row that can't be taken.
        if (typed.isEmpty()) {
            rows.append({QString(), QStringLiteral("Nothing configured"),
                         QStringLiteral("Settings, then Extensions, adds a ") + extension->label +
                             QStringLiteral(" connection"),
                         false, true});
        }
        return rows;
    }
    // Offered while the typed text is a prefix of "off", including when nothing is typed.
    // `startsSelected` is false so that the list doesn't put its first selection on the row that
    // detaches.
    if (QStringLiteral("off").startsWith(typed)) {
        rows.append({slash(extension->command) + QStringLiteral(" off"), QStringLiteral("off"), kStopReading,
                     false, false});
    }
    for (const QString& name : extension->sources) {
        if (!name.toLower().startsWith(typed)) continue;
        rows.append({slash(extension->command) + QLatin1Char(' ') + name, name,
                     QStringLiteral("configured ") + extension->label, false, true});
    }
    return rows;
}

// A help line: the head padded to 22 characters, and always at least two spaces before the rest.
QString helpLine(const QString& head, const QString& rest) {
    // "/help" has 5 characters and is padded to 22. A head of 21 gets a width of 23, so the column
    // shifts for that line instead of the head touching the text.
    return head.leftJustified(std::max<qsizetype>(22, head.size() + 2)) + rest;
}

}  // namespace

const QList<AssistBuiltInCommand>& builtIns() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order here is the order of the rows and of the help lines. A new command
    // with fixed choices also needs its own branch in `arguments`.
    static const QList<AssistBuiltInCommand> table = {
        {QStringLiteral("help"), QString(), QStringLiteral("these commands")},
        {QStringLiteral("context"), QString(),
         QStringLiteral("what the model can see, and how much room is left")},
        {QStringLiteral("sources"), QString(),
         QStringLiteral("what is attached, one connection per extension")},
        {QStringLiteral("reasoning"), QStringLiteral("on|off"),
         QStringLiteral("show the model's working before its answer")},
        {QStringLiteral("clear"), QString(), QStringLiteral("forget the questions, keep the selection")},
    };
    return table;
}

QList<AssistSuggestion> suggestions(const QString& text, const QList<ExtensionDescription>& extensions) {
    if (!text.startsWith(QLatin1Char('/')) || text.contains(QLatin1Char('\n'))) return {};
    const QString rest = text.mid(1);
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    if (space < 0) return commands(rest, extensions);
    const QString argument = rest.mid(space + 1);
    // An argument is a single word here: a connection name containing a space stops matching as
    // soon as that space is typed.
    if (argument.contains(QLatin1Char(' '))) return {};
    return arguments(rest.left(space).toLower(), argument, extensions);
}

QString help(const QList<ExtensionDescription>& extensions) {
    QStringList lines;
    for (const AssistBuiltInCommand& command : builtIns()) {
        const QString head = slash(command.name) +
                             (command.argument.isEmpty() ? QString() : QLatin1Char(' ') + command.argument);
        lines.append(helpLine(head, command.detail));
    }
    // Extensions without connections are listed too, and each one adds two lines, one for its use
    // and one for "off".
    for (const ExtensionDescription& extension : extensions) {
        lines.append(
            helpLine(slash(extension.command) + QLatin1Char(' ') + extension.argument, extension.summary));
        lines.append(helpLine(slash(extension.command) + QStringLiteral(" off"), kStopReading));
    }
    if (extensions.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("No extensions are configured. Settings, then Extensions, adds one."));
    }
    // The empty string becomes a blank line once the lines are joined, setting the closing hint
    // apart.
    lines.append(QString());
    lines.append(
        QStringLiteral("Type / to see these without asking. Anything not starting with / is a question."));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace quenmar::AssistCommandSuggestions
