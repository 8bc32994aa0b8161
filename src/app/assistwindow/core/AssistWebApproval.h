#pragma once

// The decisions of a web-approval panel: the web steps the engine waits on, which of them the user allowed
// or skipped, and the one report handed back once every step has a decision. The panel only shows what
// `decide` answers.

#include "app/engine/PendingWebApproval.h"
#include "app/engine/WebApprovalDecision.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct AssistWebApproval {
    // Keeps the first step of each approval id: a list with a repeated id could otherwise never be
    // completed, and the question would wait for ever.
    explicit AssistWebApproval(const QList<PendingWebApproval>& pending);

    // What one press of a button changed.
    struct Outcome {
        QStringList decided;  // the ids decided now, in step order; empty when the press changed nothing
        QString resultText;   // "Allowed (all)", "Allowed" or "Skipped"; empty when nothing was decided
        // Every step's decision, in step order, on the press that decided the last step; never again.
        std::optional<QList<WebApprovalDecision>> report;

        bool operator==(const Outcome&) const = default;
    };

    // No id, an id of no step, or a step already decided: nothing happens. With `all`, every undecided
    // step is allowed, and every decision of the report carries `all`, also those made one by one before.
    Outcome decide(const std::optional<QString>& id, bool approved, bool all);

    bool isComplete() const { return decisions.size() == items.size(); }

    QList<PendingWebApproval> items;
    QHash<QString, bool> decisions;  // approval id → allowed
    bool allowedAll = false;
};

}  // namespace quenmar
