#include "app/assist/core/AssistTabs.h"

#include "app/assist/core/AssistStartCheck.h"

#include "common/Graphemes.h"

#include <QStringList>

namespace quenmar {

std::optional<QString> AssistStartCheck::reason() const {
    switch (kind) {
        case Kind::mayStart:
            return std::nullopt;
        case Kind::busy:
            return AssistTabs::blockedSendNotice(1, 1);
        case Kind::blocked:
            return message;
    }
    return std::nullopt;
}

namespace AssistTabs {

namespace {

constexpr int kTitleLength = 40;

// Every Unicode white space or line end separates words.
bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x0085);
}

// Runs of white space become one blank; leading and trailing ones go.
QString collapsed(const QString& text) {
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (isBlank(c)) {
            if (!word.isEmpty()) words << std::exchange(word, QString());
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) words << word;
    return words.join(QLatin1Char(' '));
}

QString trimmedEnd(QString text) {
    while (!text.isEmpty() && isBlank(text.back())) text.chop(1);
    return text;
}

}  // namespace

QString title(const QString& question) {
    const QString joined = collapsed(question);
    if (joined.isEmpty()) return QStringLiteral("New conversation");
    const QString head = leadingCharacters(joined, kTitleLength);
    if (head.size() == joined.size()) return joined;
    return trimmedEnd(head) + QChar(0x2026);
}

std::optional<QString> name(const QString& input, int limit) {
    const QString joined = collapsed(input);
    if (joined.isEmpty()) return std::nullopt;
    return leadingCharacters(joined, limit).trimmed();
}

QString groupNameDetail() {
    return QStringLiteral("A name of up to %1 characters.").arg(kGroupNameLimit);
}

QString tabLimitNote() {
    return QStringLiteral("%1 tabs are open. Close one to start another.").arg(kTabLimit);
}

QString blockedSendNotice(int running, int limit) {
    if (limit <= 1) return QStringLiteral("Another tab is asking. Wait for it to finish, or stop it there.");
    return QString::number(running) +
           QStringLiteral(
               " questions are running, the most allowed at once. Wait for one to finish, or stop one.");
}

}  // namespace AssistTabs

}  // namespace quenmar
