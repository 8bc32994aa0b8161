#pragma once

// The announcement that knowledge sources were added, removed or rebuilt: the Knowledge pane announces
// every change it made, with the names of the sources it changed, and whoever keeps copies of the source
// list (the open Assist conversations) listens. Main thread only.

#include <QObject>
#include <QString>
#include <QStringList>

namespace quenmar {

class KnowledgeSourcesAnnouncer final : public QObject {
    Q_OBJECT

public:
    // The name of the announcement, as other programs and logs know it.
    static inline const QString knowledgeSourcesChanged =
        QStringLiteral("com.quenmar.knowledge.sourcesChanged");

    // The application's announcer; made on first use.
    static KnowledgeSourcesAnnouncer& center();

    explicit KnowledgeSourcesAnnouncer(QObject* parent = nullptr);

    void announceChange(const QStringList& names) { emit sourcesChanged(names); }

signals:
    void sourcesChanged(const QStringList& names);
};

}  // namespace quenmar
