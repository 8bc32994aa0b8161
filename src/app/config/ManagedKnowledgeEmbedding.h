#pragma once

// The administrator's knowledge-embedding setting as the engine receives it: present (the JSON text of an
// object), failed (why the managed value was rejected) or absent.

#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>

namespace quenmar {

class ManagedKnowledgeEmbedding {
public:
    enum class Case { present, failed, absent };

    static ManagedKnowledgeEmbedding present(QString json) { return {Case::present, std::move(json)}; }
    static ManagedKnowledgeEmbedding failed(QString reason) { return {Case::failed, std::move(reason)}; }
    static ManagedKnowledgeEmbedding absent() { return {Case::absent, {}}; }

    ManagedKnowledgeEmbedding() = default;

    Case kind() const { return kind_; }
    // The JSON text for `present`, the reason for `failed`, empty for `absent`.
    const QString& text() const { return text_; }

    // From the forced state and the value of the "knowledgeEmbedding" preference. Never fails: an unusable
    // value becomes `failed` with its reason.
    static ManagedKnowledgeEmbedding read(bool forced, const std::optional<QJsonValue>& value);

    // The engine variables of this value.
    QMap<QString, QString> environment() const;

    friend bool operator==(const ManagedKnowledgeEmbedding&, const ManagedKnowledgeEmbedding&) = default;

private:
    ManagedKnowledgeEmbedding(Case kind, QString text) : kind_(kind), text_(std::move(text)) {}

    Case kind_ = Case::absent;
    QString text_;
};

}  // namespace quenmar
