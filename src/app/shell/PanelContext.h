#pragma once

// What the rewrite flow hands to the panel about one capture: a one-line preview, the character count, the
// model line and how the text was read.

#include "app/config/AIProvider.h"

#include <QString>

#include <cstdint>

namespace quenmar {

struct PanelContext {
    QString preview;                  // empty when nothing was captured
    std::int64_t characterCount = 0;  // user-perceived characters; 0 when nothing was captured
    QString modelSummary;
    bool usesClipboardFallback = false;
    bool hasSelection = false;
    // Nothing was captured because the program gave no copy: whether anything is selected there is not
    // known (a program may take the copy keys for something else).
    bool selectionUnreadable = false;

    bool operator==(const PanelContext&) const = default;

    // The model line, then a second line when nothing is selected or the clipboard fallback was used.
    QString footerSummary() const;

    // "gemma3 on localhost" for an Ollama endpoint with a host; otherwise "model · provider label".
    static QString describe(AIProvider provider, const QString& model, const QString& endpoint);
    // One line of at most 58 characters and an ellipsis: line feeds and tabs become spaces, runs of spaces
    // collapse, and a longer text is cut and trimmed before the "…".
    static QString previewOf(const QString& selectedText);
    // The context of a captured selection.
    static PanelContext forSelection(const QString& selectedText, bool usesClipboardFallback,
                                     const QString& modelSummary);
    // The context when nothing was captured: nothing is selected, or (`unreadable`) the program gave no
    // copy of its selection.
    static PanelContext withoutSelection(const QString& modelSummary, bool unreadable = false);
};

}  // namespace quenmar
