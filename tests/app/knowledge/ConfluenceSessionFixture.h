#pragma once

// A Confluence session over scripted extension runs and an in-memory keyring, with what it reported.

#include "app/knowledge/KnowledgeConfluenceSession.h"

#include "app/engine/EngineTestSupport.h"
#include "support/FakeExtensionRuns.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace quenmar::test {

// Lets queued deliveries to the main thread happen.
inline void settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

struct ConfluenceSessionFixture {
    using Session = KnowledgeConfluenceSession;
    using Kind = Session::Kind;
    using Activity = Session::Activity;
    using Form = KnowledgeConfluenceForm;

    std::shared_ptr<testing::FakeExtensionRuns> runs = std::make_shared<testing::FakeExtensionRuns>();
    std::shared_ptr<FakeConnectionSecretStore> keyring = std::make_shared<FakeConnectionSecretStore>();
    std::unique_ptr<Session> session;
    int changes = 0;
    std::vector<bool> finished;
    std::vector<WorkEvent::Outcome> outcomes;

    ConfluenceSessionFixture() { runs->secretStore = keyring; }

    // A form that passes every check of an add: "docs" on https, a token, two chosen spaces.
    static Form addForm() {
        Form form;
        form.name = QStringLiteral("docs");
        form.url = QStringLiteral("https://wiki.example/confluence");
        form.secret = QStringLiteral("tok");
        form.chosenSpaces = {QStringLiteral("OPS"), QStringLiteral("DEV")};
        return form;
    }

    Session& make(Kind kind, Form form) {
        session = std::make_unique<Session>(std::move(kind), runs, std::move(form));
        session->onChange = [this] { ++changes; };
        session->onFinished = [this](bool installed) { finished.push_back(installed); };
        session->onIndexFinished = [this](WorkEvent::Outcome outcome) { outcomes.push_back(outcome); };
        return *session;
    }
    Session& makeAdd(Form form = addForm()) { return make(Kind::add(), std::move(form)); }
    Session& makeUpdate(Form form = Form::forSource(QStringLiteral("docs"), std::nullopt)) {
        return make(Kind::refresh(QStringLiteral("docs")), std::move(form));
    }

    // The newest run the session made; none fails the test.
    testing::FakeExtensionRuns::Run& lastRun() {
        if (runs->runs.empty()) {
            ADD_FAILURE() << "the session made no run";
            throw std::runtime_error("the session made no run");
        }
        return runs->runs.back();
    }
    size_t lastIndex() const { return runs->runs.size() - 1; }

    // Hands the last run its output lines, then its end, and lets the session take them.
    void end(const QStringList& lines, Result<QString, ExtensionRunError> outcome) {
        for (const QString& line : lines) runs->emitLine(lastIndex(), line);
        runs->finish(lastIndex(), std::move(outcome));
        settle();
    }
    void succeed(const QStringList& lines) { end(lines, lines.join(QLatin1Char('\n'))); }
    void fail(const QStringList& lines, const QString& error) {
        end(lines, ExtensionRunError(ExtensionFailure::failed(error)));
    }
};

}  // namespace quenmar::test
