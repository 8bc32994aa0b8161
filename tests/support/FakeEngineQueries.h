/*
 * Turns each engine query into a stored record: an override appends its arguments and completion
 * to the vector for that kind and returns with nothing answered. The vectors are independent, so a
 * test can answer in any order or leave a query waiting. Answering removes and marks nothing here,
 * so a record keeps its index.
 */
#pragma once

// The small engine queries for tests of their callers: every query is recorded with its completion, which
// the test calls itself (on its own thread) with the answer it wants.

#include "app/engine/EngineQueries.h"

#include <vector>

namespace quenmar::testing {

class FakeEngineQueries final : public EngineQueries {
public:
    // The text is held by value, so a record stays valid after the caller's arguments are gone.
    struct EndpointCheck {
        QString endpoint;
        qint64 timeoutMilliseconds;
        std::function<void(std::optional<EndpointReachability>)> completion;
    };
    struct WebStatusQuery {
        bool sourceUsed;
        std::function<void(std::optional<PlainWebStatus>)> completion;
    };
    struct SourceStatusQuery {
        QString command;
        QString name;
        std::function<void(std::optional<AssistSourceStatus>)> completion;
    };
    struct AskFileRead {
        QString path;
        std::function<void(AskFileOutcome)> completion;
    };

    // A completion that issues another query of the same kind can make its vector reallocate, so
    // move it out of the record before calling it.
    std::vector<EndpointCheck> endpointChecks;
    std::vector<WebStatusQuery> webStatusQueries;
    std::vector<SourceStatusQuery> sourceStatusQueries;
    std::vector<AskFileRead> askFileReads;

    void checkEndpoint(const QString& endpoint, qint64 timeoutMilliseconds,
                       std::function<void(std::optional<EndpointReachability>)> completion) override {
        // The timeout is only recorded; no timer runs here.
        endpointChecks.push_back({endpoint, timeoutMilliseconds, std::move(completion)});
    }
    void plainWebStatus(bool sourceUsed,
                        std::function<void(std::optional<PlainWebStatus>)> completion) override {
        webStatusQueries.push_back({sourceUsed, std::move(completion)});
    }
    void sourceStatus(const QString& command, const QString& name,
                      std::function<void(std::optional<AssistSourceStatus>)> completion) override {
        sourceStatusQueries.push_back({command, name, std::move(completion)});
    }
    void readAskFile(const QString& path, std::function<void(AskFileOutcome)> completion) override {
        askFileReads.push_back({path, std::move(completion)});
    }
};

}  // namespace quenmar::testing
