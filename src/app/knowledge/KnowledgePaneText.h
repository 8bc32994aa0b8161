#pragma once

// The knowledge pane's texts for its sources: the one-line row in the list, the detail of the selected
// source, the count sentence of the status line, and the note a rollback or finish answer carries. Pure;
// numbers and dates follow the locale given.

#include "app/knowledge/core/KnowledgeDocumentLinks.h"
#include "app/knowledge/core/KnowledgeEmbeddingState.h"
#include "app/knowledge/core/KnowledgeSource.h"
#include "app/knowledge/core/KnowledgeStatus.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace quenmar::KnowledgePaneText {

// Name, kind, what it holds, size, model state and the marks that apply, three spaces apart.
QString row(const KnowledgeSource& source, const KnowledgeStatus* status, const QLocale& locale = QLocale());

// The detail's lines joined with line feeds.
QString detail(const KnowledgeSource& source, const KnowledgeStatus* status,
               const std::optional<KnowledgeDocumentRoots>& roots,
               const std::optional<KnowledgeEmbeddingState>& embedding, const QLocale& locale = QLocale(),
               const QTimeZone& zone = QTimeZone::systemTimeZone());

// "No knowledge sources yet. Choose Add Source…", or "3 sources." (no grouping).
QString sourcesStatus(qint64 count);

// The text under "retained"."text" of a rollback or finish answer; none for any other shape.
std::optional<QString> retainedNote(const QString& output);

}  // namespace quenmar::KnowledgePaneText
