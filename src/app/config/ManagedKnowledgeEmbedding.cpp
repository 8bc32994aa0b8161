/*
 * Reduces a managed preference value to one of three states and the state to environment variables
 * for the engine. read() brings text, objects and arrays alike to JSON text, so that one strict
 * parse judges them all; environment() then passes on the state and, except for an absent setting,
 * the text that goes with it.
 */
#include "app/config/ManagedKnowledgeEmbedding.h"

#include "common/JsonRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quenmar {

ManagedKnowledgeEmbedding ManagedKnowledgeEmbedding::read(bool forced,
                                                          const std::optional<QJsonValue>& value) {
    if (!forced) return absent();
    if (!value) return failed(QStringLiteral("the managed value is empty"));

    QString text;
    if (value->isString()) {
        text = value->toString();
    } else if (value->isObject()) {
        // Object keys come out sorted.
        text = QString::fromUtf8(QJsonDocument(value->toObject()).toJson(QJsonDocument::Compact));
    } else if (value->isArray()) {
        // An array gets this far only to be refused below: it parses, but is not an object, so the
        // reason given is "not a JSON object".
        text = QString::fromUtf8(QJsonDocument(value->toArray()).toJson(QJsonDocument::Compact));
    } else {
        return failed(QStringLiteral("the managed value is not text or a dictionary"));
    }

    const std::optional<QJsonValue> document = parseStrictJson(text.toUtf8());
    if (!document || !document->isObject()) {
        return failed(QStringLiteral("the managed value is not a JSON object"));
    }
    // The parsed document served as a check; the text itself is kept, so a string value goes on
    // exactly as written.
    return present(text);
}

QMap<QString, QString> ManagedKnowledgeEmbedding::environment() const {
    const QString state = QStringLiteral("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_STATE");
    switch (kind_) {
        case Case::present:
            return {{state, QStringLiteral("present")},
                    {QStringLiteral("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED"), text_}};
        case Case::failed:
            return {{state, QStringLiteral("failed")},
                    {QStringLiteral("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_ERROR"), text_}};
        case Case::absent:
            return {{state, QStringLiteral("absent")}};
    }
    return {};
}

}  // namespace quenmar
