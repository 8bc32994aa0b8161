#include "app/assist/AssistFileRecords.h"

#include "app/assist/core/AssistFiles.h"
#include "app/assistwindow/core/AssistChips.h"

namespace quenmar::AssistFiles {

namespace {

QString description(const AssistAddedFile& file) {
    return file.name + QStringLiteral(" (") + linesText(lineCount(file.text)) + QStringLiteral(", ") +
           sizeText(file.text.toUtf8().size()) + QLatin1Char(')');
}

}  // namespace

QString addedNote(const QList<AssistAddedFile>& files) {
    const bool one = files.size() == 1;
    QStringList descriptions;
    for (const AssistAddedFile& file : files) descriptions << description(file);

    const QString head =
        one ? QStringLiteral("Added ") + descriptions.first() +
                  QStringLiteral(". Your questions can use it until you remove it or clear the conversation.")
            : QStringLiteral("Added ") + QString::number(files.size()) + QStringLiteral(" files: ") +
                  descriptions.join(QStringLiteral(", ")) +
                  QStringLiteral(
                      ". Your questions can use them until you remove them or clear the conversation.");
    const QString reading =
        QStringLiteral("Ask reads ") +
        (one ? QStringLiteral("the whole file") : QStringLiteral("every file whole")) +
        QStringLiteral(": the model searches and reads the lines it needs, and an answer ") +
        QStringLiteral(
            "from part of a file says which lines were read. The text goes only to your AI service, "
            "never into a web search.");
    const QString target = one ? QStringLiteral("this file") : QStringLiteral("these files");
    QStringList suggestions{
        QStringLiteral("Give a short summary of ") + target + QLatin1Char('.'),
        QStringLiteral("List every error or warning in ") + target +
            QStringLiteral(", with its line number."),
        QStringLiteral("Where is <a name or word> mentioned? Quote the lines."),
    };
    if (!one) {
        suggestions << QStringLiteral("Compare ") + files.at(0).name + QStringLiteral(" and ") +
                           files.at(1).name + QStringLiteral(", and list what differs.");
    }
    for (QString& line : suggestions) line.prepend(QStringLiteral("\u2022 "));
    return head + QStringLiteral("\n\n") + reading + QStringLiteral("\n\nGetting started with files:\n") +
           suggestions.join(QLatin1Char('\n'));
}

QStringList engineNames(const QString& selection) {
    if (selection.trimmed().isEmpty()) return {};
    const QStringList names = AssistChipState::filesInSelection(selection);
    if (names == QStringList{QStringLiteral("Selection")}) return {QStringLiteral("selection")};
    return names;
}

}  // namespace quenmar::AssistFiles
