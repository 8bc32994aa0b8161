/*
 * Builds the argument lists of the embedding commands and decodes their JSON replies; running them
 * is left to the caller. Setting the embedding walks two tables that tie a flag to a lock name and
 * a form field, and leaves out whatever is locked or blank. Planning and rebuilding share one list
 * that differs only in the confirming flag, so a plan describes the same command that is later
 * run. `canRebuild` compares how a source was built with the current state.
 */
#include "app/knowledge/core/KnowledgeEmbeddingCommands.h"

#include "app/knowledge/core/KnowledgeCommandWords.h"
#include "app/knowledge/core/KnowledgeExtension.h"
#include "common/JsonRules.h"
#include "common/TrimBlanks.h"

#include <QJsonObject>

namespace quenmar::KnowledgeEmbeddingCommands {

namespace {

using knowledge_words::jsonFlag;
using knowledge_words::knowledgeWord;

// The member pointer lets one loop read a different field of the form for each row, so a further
// text setting needs only a row in a table.
struct TextSetting {
    const char* flag;
    const char* lock;
    QString KnowledgeEmbeddingForm::*value;
};

// The text settings in the order they are sent, around the two choices.
const TextSetting identitySettings[] = {
    {"--endpoint", "endpoint", &KnowledgeEmbeddingForm::address},
    {"--deployment", "deployment", &KnowledgeEmbeddingForm::deployment},
    {"--model", "model", &KnowledgeEmbeddingForm::model},
    {"--revision", "revision", &KnowledgeEmbeddingForm::revision},
    {"--dimensions", "dimensions", &KnowledgeEmbeddingForm::dimensions},
};
const TextSetting limitSettings[] = {
    {"--batch", "batchInputs", &KnowledgeEmbeddingForm::batchInputs},
    {"--concurrency", "concurrency", &KnowledgeEmbeddingForm::concurrency},
    {"--timeout-seconds", "timeoutSeconds", &KnowledgeEmbeddingForm::timeoutSeconds},
    {"--requests-per-minute", "requestsPerMinute", &KnowledgeEmbeddingForm::requestsPerMinute},
    {"--max-wait-seconds", "maxWaitSeconds", &KnowledgeEmbeddingForm::maxWaitSeconds},
};

// A lock may be listed bare or with the prefix: "model" and "remote.model" both keep `--model`
// from being sent.
bool allowed(const QStringList& locked, const QString& name) {
    return !locked.contains(name) && !locked.contains(QStringLiteral("remote.") + name);
}

void appendText(QStringList& arguments, const QStringList& locked, const QString& flag, const QString& lock,
                const QString& value) {
    // A field that is blank after trimming sends neither flag nor value, so a flag never stands
    // without its value.
    const QString trimmed = trimSpaceSeparators(value);
    if (allowed(locked, lock) && !trimmed.isEmpty()) arguments << flag << trimmed;
}

// Taking the array by reference lets the compiler supply the row count, which keeps the loop in
// step with the table.
template <std::size_t N>
void appendTexts(QStringList& arguments, const QStringList& locked, const KnowledgeEmbeddingForm& form,
                 const TextSetting (&settings)[N]) {
    for (const TextSetting& setting : settings) {
        appendText(arguments, locked, QLatin1String(setting.flag), QLatin1String(setting.lock),
                   form.*setting.value);
    }
}

QStringList rebuildList(const QString& name, const std::optional<QString>& copyAs, bool run) {
    QStringList arguments{knowledgeWord, QStringLiteral("rebuild"), name, QStringLiteral("--embedding"),
                          QStringLiteral("default")};
    if (copyAs) arguments << QStringLiteral("--as") << *copyAs;
    // Without this flag the command only asks for the plan; with it the rebuild goes ahead.
    if (run) arguments << QStringLiteral("--yes");
    return arguments << jsonFlag;
}

}  // namespace

Result<KnowledgeEmbeddingState, ExtensionRunError> parseState(const QString& reply) {
    return decodeReply<KnowledgeEmbeddingState>(reply);
}

QStringList setArguments(const KnowledgeEmbeddingForm& form, const QStringList& locked) {
    QStringList arguments{knowledgeWord, QStringLiteral("embedding"), QStringLiteral("set")};
    // A locked mode drops the flag, but `form.useService` still decides below whether the service
    // settings follow.
    if (allowed(locked, QStringLiteral("mode"))) {
        arguments << QStringLiteral("--mode")
                  << (form.useService ? QStringLiteral("remote") : QStringLiteral("bundled"));
    }
    // For the bundled mode the list ends here, so service fields still filled in on the form are
    // not sent.
    if (!form.useService) return arguments << jsonFlag;

    appendTexts(arguments, locked, form, identitySettings);
    if (allowed(locked, QStringLiteral("encoding"))) {
        arguments << QStringLiteral("--encoding") << rawValue(form.encoding);
    }
    // The instruction belongs to the encoding on screen, whoever set it.
    if (form.encoding == KnowledgeEncoding::instruct) {
        appendText(arguments, locked, QStringLiteral("--query-task"), QStringLiteral("queryTask"),
                   form.instruction);
    }
    appendText(arguments, locked, QStringLiteral("--token-limit"), QStringLiteral("tokenLimit"),
               form.tokenLimit);
    if (allowed(locked, QStringLiteral("inputContract"))) {
        arguments << QStringLiteral("--input-contract") << rawValue(form.inputCheck);
    }
    appendTexts(arguments, locked, form, limitSettings);
    return arguments << jsonFlag;
}

Result<KnowledgeEmbeddingTestResult, ExtensionRunError> parseTest(const QString& reply) {
    return decodeReply<KnowledgeEmbeddingTestResult>(reply);
}

bool canRebuild(const KnowledgeSource& source, const std::optional<KnowledgeEmbeddingState>& state) {
    // Without a known state there is nothing to compare the source with, so no rebuild is offered.
    if (!state) return false;
    const std::optional<KnowledgeEmbeddingProfile>& profile = source.embeddingProfile;
    const bool onService = profile && profile->isRemote();
    // With the bundled embedding in use, only a source built on the service differs from it; a
    // source without a profile counts as bundled.
    if (!state->usesService()) return onService;
    // A service state without both model and revision gives no identity to rebuild towards.
    if (!state->remote || !state->remote->model || !state->remote->revision) return false;
    if (!onService) return true;
    // Only model and revision are compared. A source built with model "m", revision "1" can be
    // rebuilt once the state says revision "2", but not while both agree. A model or revision
    // absent from the profile counts as different.
    if (!profile->model || *profile->model != *state->remote->model) return true;
    if (!profile->revision) return true;
    return *profile->revision != *state->remote->revision;
}

QStringList planArguments(const QString& name, const std::optional<QString>& copyAs) {
    return rebuildList(name, copyAs, false);
}

QStringList rebuildArguments(const QString& name, const std::optional<QString>& copyAs) {
    return rebuildList(name, copyAs, true);
}

QStringList rollbackArguments(const QString& name) {
    return {knowledgeWord, QStringLiteral("rollback"), name, jsonFlag};
}

QStringList finishArguments(const QString& name) {
    return {knowledgeWord, QStringLiteral("rebuild"), name, QStringLiteral("--finish"), jsonFlag};
}

Result<std::optional<KnowledgeRebuildPlan>, ExtensionRunError> parsePlan(const QString& reply) {
    // An empty reply is a success without a plan, not a decoding error.
    if (reply.isEmpty()) return std::optional<KnowledgeRebuildPlan>();
    const std::optional<QJsonValue> value = parseStrictJson(reply.toUtf8());
    if (!value) return undecodableReply(reply);
    if (value->isObject()) {
        const QJsonValue plan = value->toObject().value(QStringLiteral("plan"));
        // An object whose plan is absent or null also means that there is no plan. This has to be
        // settled before the record is decoded below, where a failure is reported as an
        // undecodable reply.
        if (plan.isUndefined() || plan.isNull()) return std::optional<KnowledgeRebuildPlan>();
    }
    const std::optional<KnowledgeRebuildAsk> ask = KnowledgeRebuildAsk::fromJson(*value);
    if (!ask) return undecodableReply(reply);
    return std::optional<KnowledgeRebuildPlan>(ask->plan);
}

}  // namespace quenmar::KnowledgeEmbeddingCommands
