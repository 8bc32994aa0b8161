#pragma once

// The words users read about embeddings: where text goes with the service, the service test's report,
// a source's profile and the organization's retrieval policy, the rebuild question and the outcome of a
// rebuild. Pure; grouped numbers follow the given locale, everything else is fixed English text.

#include "app/knowledge/core/KnowledgeEmbeddingProfile.h"
#include "app/knowledge/core/KnowledgeEmbeddingTestResult.h"
#include "app/knowledge/core/KnowledgePolicy.h"
#include "app/knowledge/core/KnowledgeRebuildPlan.h"
#include "app/ui/StatusText.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar::KnowledgeEmbeddingText {

// Where questions and passages go when the service is used; "the address above" without a host.
QString servicePrivacy(const std::optional<QString>& host);

// The service test's report, one line per entry: connectivity, model, input limit, drift, policy, verdict.
QStringList testLines(const KnowledgeEmbeddingTestResult& result);

// "Built-in", or for a service profile "Organization: " + model + " " + the revision's first eight
// characters (user-perceived).
QString embeddingColumn(const std::optional<KnowledgeEmbeddingProfile>& profile);

// One line per decision: "  name: required, text" (" (this decision is off)" when neither required nor
// usable).
QStringList policyLines(const KnowledgePolicy& policy);

// "Searching: allowed" or "Searching: refused. " + why; none without a policy.
std::optional<QString> searchLine(const std::optional<KnowledgePolicy>& policy);

struct RebuildSheet {
    QString title;
    QString message;
    QString confirmation;  // what the user ticks before Rebuild

    bool operator==(const RebuildSheet&) const = default;
};

// The rebuild question for a plan of the source `source`.
RebuildSheet rebuildSheet(const KnowledgeRebuildPlan& plan, const QString& source,
                          const QLocale& locale = QLocale());

// The status after a rebuild run, from its result line, for the source (or copy) named `name`: a failure
// when the run's outcome could not be read.
ui::StatusText rebuiltSentence(const QString& result, const QString& name);

}  // namespace quenmar::KnowledgeEmbeddingText
