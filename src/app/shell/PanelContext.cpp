/*
 * Builds the panel's description of a capture, with or without a selection, and words its footer,
 * model line and preview.
 */
#include "app/shell/PanelContext.h"

#include "common/Graphemes.h"
#include "common/TrimBlanks.h"

#include <QStringList>
#include <QUrl>

namespace quenmar {
namespace {

constexpr int kPreviewLimit = 58;

}  // namespace

QString PanelContext::footerSummary() const {
    QStringList lines{modelSummary};
    // Tested first because an unreadable selection also has hasSelection false and would otherwise
    // be reported as no selection.
    if (selectionUnreadable) {
        lines << QStringLiteral("Nothing was copied · only Explain / Ask is available");
    } else if (!hasSelection) {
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
    // Dropping empty pieces also removes spaces at both ends.
    text = text.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    if (quenmar::characterCount(text) < kPreviewLimit + 1) return text;
    // 58 characters stay whole, while 59 are cut to 58. Trimming avoids a space before the
    // ellipsis.
    return trimSpaceSeparators(leadingCharacters(text, kPreviewLimit)) + QStringLiteral("…");
}

PanelContext PanelContext::forSelection(const QString& selectedText, bool usesClipboardFallback,
                                        const QString& modelSummary) {
    // The count is of the original text, not the preview: "a", two line feeds and "b" count 4 but
    // preview as "a b".
    return {previewOf(selectedText), quenmar::characterCount(selectedText), modelSummary,
            usesClipboardFallback, true};
}

PanelContext PanelContext::withoutSelection(const QString& modelSummary, bool unreadable) {
    return {QString(), 0, modelSummary, false, false, unreadable};
}

}  // namespace quenmar
