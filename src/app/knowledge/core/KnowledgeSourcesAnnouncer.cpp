/*
 * Makes the shared announcer when center() is first called and gives each instance the
 * announcement's name as object name.
 */
#include "app/knowledge/core/KnowledgeSourcesAnnouncer.h"

namespace quenmar {

KnowledgeSourcesAnnouncer::KnowledgeSourcesAnnouncer(QObject* parent) : QObject(parent) {
    setObjectName(knowledgeSourcesChanged);
}

KnowledgeSourcesAnnouncer& KnowledgeSourcesAnnouncer::center() {
    static KnowledgeSourcesAnnouncer instance;
    return instance;
}

}  // namespace quenmar
