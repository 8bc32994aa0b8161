#pragma once

// The small engine queries that change nothing: the endpoint check, web-search and source status, and the
// text of a file added to a conversation. RewriteRunner implements it; tests use a fake.
//
// They run beside any other request and are never refused. Nobody can stop them, so each is bounded in
// time. The first three give none on every failure; readAskFile names the file in its failure message.
// Completions come on a background thread; callers move to the main thread.

#include "app/assist/core/AskFileResult.h"
#include "app/config/EndpointReachability.h"
#include "app/engine/AssistSourceStatus.h"
#include "app/engine/PlainWebStatus.h"

#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

class EngineQueries {
public:
    virtual ~EngineQueries() = default;

    virtual void checkEndpoint(const QString& endpoint, qint64 timeoutMilliseconds,
                               std::function<void(std::optional<EndpointReachability>)> completion) = 0;
    virtual void plainWebStatus(bool sourceUsed,
                                std::function<void(std::optional<PlainWebStatus>)> completion) = 0;
    virtual void sourceStatus(const QString& command, const QString& name,
                              std::function<void(std::optional<AssistSourceStatus>)> completion) = 0;
    virtual void readAskFile(const QString& path, std::function<void(AskFileOutcome)> completion) = 0;
};

}  // namespace quenmar
