#include "app/shell/PanelContext.h"

#include "selection/TextMeasure.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace quenmar {
namespace {

constexpr int kPreviewLimit = 58;

// Spaces, tabs and other space separators; not line breaks.
bool isBlank(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    qsizetype end = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        end = next;
        ++taken;
    }
    return text.left(end);
}

}  // namespace

QString PanelContext::footerSummary() const {
    QStringList lines{modelSummary};
    if (!hasSelection) {
        lines << QStringLiteral("No text selected · only Explain / Ask is available");
    } else if (usesClipboardFallback) {
        lines << QStringLiteral("⚠ Clipboard fallback active · restored after paste");
    }
    return lines.join(QLatin1Char('\n'));
}

QString PanelContext::describe(AIProvider provider, const QString& model, const QString& endpoint) {
    if (provider == AIProvider::ollama) {
        const QUrl url(endpoint, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty()) return model + QStringLiteral(" on ") + url.host();
    }
    return model + QStringLiteral(" · ") + displayName(provider);
}

QString PanelContext::previewOf(const QString& selectedText) {
    QString text = selectedText;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text = text.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    if (quenmar::characterCount(text) < kPreviewLimit + 1) return text;
    QString cut = firstCharacters(text, kPreviewLimit);
    qsizetype start = 0;
    while (start < cut.size() && isBlank(cut[start])) ++start;
    qsizetype end = cut.size();
    while (end > start && isBlank(cut[end - 1])) --end;
    return cut.mid(start, end - start) + QStringLiteral("…");
}

PanelContext PanelContext::forSelection(const QString& selectedText, bool usesClipboardFallback,
                                        const QString& modelSummary) {
    return {previewOf(selectedText), quenmar::characterCount(selectedText), modelSummary,
            usesClipboardFallback, true};
}

PanelContext PanelContext::withoutSelection(const QString& modelSummary) {
    return {QString(), 0, modelSummary, false, false};
}

}  // namespace quenmar
