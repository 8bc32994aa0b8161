/*
 * Decodes the engine's rebuild plan from nested JSON, one decoder for each nested record.
 * KnowledgeRebuildAsk unwraps the outer answer and asks for the plan, which in turn asks for its
 * destination, work, rollback and resume records and for the optional retained index and
 * candidates. Every decoder reads all its members first and tests the reader once at the end, so a
 * record that could not be read comes back as none and not half filled. Adding a member means
 * choosing between the required and the optional read, in step with its type in the struct.
 */
#include "app/knowledge/core/KnowledgeRebuildPlan.h"

namespace quenmar {

// Only the kind is required. The other members depend on where the index is built, so a missing
// one stays empty and must be tested before use.
std::optional<KnowledgeRebuildPlan::Destination> KnowledgeRebuildPlan::Destination::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Destination destination;
    destination.kind = reader.text(QStringLiteral("kind"));
    destination.file = reader.optionalText(QStringLiteral("file"));
    destination.schema = reader.optionalText(QStringLiteral("schema"));
    destination.previousSchema = reader.optionalText(QStringLiteral("previousSchema"));
    destination.copy = reader.optionalText(QStringLiteral("copy"));
    destination.replaces = reader.optionalFlag(QStringLiteral("replaces"));
    if (!reader.ok()) return std::nullopt;
    return destination;
}

std::optional<KnowledgeRebuildPlan::Work> KnowledgeRebuildPlan::Work::fromJson(const QJsonValue& value,
                                                                               JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Work work;
    work.sections = reader.integer(QStringLiteral("sections"));
    work.requests = reader.integer(QStringLiteral("requests"));
    // The time estimate may be missing while sections and requests may not; none means no estimate
    // was given, which differs from an estimate of 0 seconds.
    work.seconds = reader.optionalInteger(QStringLiteral("seconds"));
    work.basis = reader.text(QStringLiteral("basis"));
    if (!reader.ok()) return std::nullopt;
    return work;
}

std::optional<KnowledgeRebuildPlan::Rollback> KnowledgeRebuildPlan::Rollback::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Rollback rollback;
    rollback.available = reader.flag(QStringLiteral("available"));
    rollback.how = reader.text(QStringLiteral("how"));
    // The default for available is false, so without this check an unreadable record would look
    // like a real answer that no rollback exists.
    if (!reader.ok()) return std::nullopt;
    return rollback;
}

std::optional<KnowledgeRebuildPlan::Resume> KnowledgeRebuildPlan::Resume::fromJson(const QJsonValue& value,
                                                                                   JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Resume resume;
    resume.supported = reader.flag(QStringLiteral("supported"));
    resume.text = reader.text(QStringLiteral("text"));
    if (!reader.ok()) return std::nullopt;
    return resume;
}

std::optional<KnowledgeRebuildPlan::Retained::Note> KnowledgeRebuildPlan::Retained::Note::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Note note;
    note.schema = reader.text(QStringLiteral("schema"));
    note.text = reader.text(QStringLiteral("text"));
    if (!reader.ok()) return std::nullopt;
    return note;
}

std::optional<KnowledgeRebuildPlan::Retained> KnowledgeRebuildPlan::Retained::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Retained retained;
    // The note is required here, so a "retained" object without a readable "previous" is
    // unreadable as a whole; a plan with nothing retained leaves out "retained" itself.
    retained.previous = reader.record<Note>(QStringLiteral("previous"));
    if (!reader.ok()) return std::nullopt;
    return retained;
}

std::optional<KnowledgeRebuildPlan::Candidate> KnowledgeRebuildPlan::Candidate::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Candidate candidate;
    candidate.file = reader.optionalText(QStringLiteral("file"));
    candidate.schema = reader.optionalText(QStringLiteral("schema"));
    candidate.entry = reader.optionalText(QStringLiteral("entry"));
    // The discard command is the one required member, while file, schema and entry vary with the
    // kind of source.
    candidate.discard = reader.text(QStringLiteral("discard"));
    if (!reader.ok()) return std::nullopt;
    return candidate;
}

std::optional<KnowledgeRebuildPlan> KnowledgeRebuildPlan::fromJson(const QJsonValue& value,
                                                                   JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeRebuildPlan plan;
    plan.from = reader.text(QStringLiteral("from"));
    plan.to = reader.text(QStringLiteral("to"));
    plan.sendsTo = reader.optionalText(QStringLiteral("sendsTo"));
    plan.destination = reader.record<Destination>(QStringLiteral("destination"));
    plan.work = reader.record<Work>(QStringLiteral("work"));
    plan.rollback = reader.record<Rollback>(QStringLiteral("rollback"));
    plan.resume = reader.record<Resume>(QStringLiteral("resume"));
    plan.policyNote = reader.optionalText(QStringLiteral("policyNote"));
    plan.retained = reader.optionalRecord<Retained>(QStringLiteral("retained"));
    // None means the plan had no "candidates" member, while an empty list means it was there
    // without entries; the defaulted comparison treats the two as different.
    plan.candidates = reader.optionalRecords<Candidate>(QStringLiteral("candidates"));
    if (!reader.ok()) return std::nullopt;
    return plan;
}

std::optional<KnowledgeRebuildAsk> KnowledgeRebuildAsk::fromJson(const QJsonValue& value,
                                                                 JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeRebuildAsk ask;
    ask.plan = reader.record<KnowledgeRebuildPlan>(QStringLiteral("plan"));
    // The plan is the only member, so an answer without a readable one is no answer, and a caller
    // never receives a default plan with empty profiles and zero work.
    if (!reader.ok()) return std::nullopt;
    return ask;
}

}  // namespace quenmar
