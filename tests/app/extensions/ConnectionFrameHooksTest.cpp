// The frame's hooks for the members to come, on a small made-up member: a save builder that refuses before
// any run, builders and texts that see the listed connection of the same name, a report in its own tone, a
// test that locks the form and every button, and the member's own count text.

#include "app/extensions/ConnectionFamilyDefaults.h"
#include "app/extensions/ConnectionsPaneController.h"
#include "app/extensions/RecordingPaneViews.h"
#include "app/extensions/core/ConnectionArguments.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace connection_frame_hooks_test {
namespace {

using quenmar::testing::FakeExtensionRuns;

// The listed JSON gives a name and a url but no token, so a Probe read from the engine holds
// std::nullopt there, while one made from the form holds a string, perhaps an empty one. The
// defaulted comparison keeps those two apart.
struct Probe {
    QString name;
    QString url;
    std::optional<QString> token;

    bool operator==(const Probe&) const = default;
    static std::optional<Probe> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr) {
        JsonObjectReader reader(value, error);
        // Both fields are read before ok() is asked, so a Probe filled from bad JSON exists only
        // until the check below and does not leave this function.
        Probe probe{reader.text("name"), reader.text("url"), std::nullopt};
        if (!reader.ok()) return std::nullopt;
        return probe;
    }
};

struct ProbeServer {
    bool supported = true;
    static std::optional<ProbeServer> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr) {
        JsonObjectReader reader(value, error);
        ProbeServer server{reader.flag("supported")};
        if (!reader.ok()) return std::nullopt;
        return server;
    }
};

struct ProbeForm {
    QString name;
    QString url;
    QString token;
    bool operator==(const ProbeForm&) const = default;
};

struct ProbeFamily : ConnectionFamilyDefaults {
    using Connection = Probe;
    using Form = ProbeForm;
    using TestReply = ServerTestReply<ProbeServer>;
    using TestResult = ProbeServer;

    static QString word() { return "probe"; }
    static QString title() { return "Probe"; }
    static QString introduction() { return "Probe servers."; }
    static QString listStatus(qint64 count) { return QString::number(count) + " probe servers."; }
    // A test is to lock the form as well as the buttons and the list. The set is split in use:
    // PaneControl::form shows up as the form's lock, the four others as the pane's disabled
    // controls, which is why the test below expects only four there.
    static PaneControls testDisables() {
        return {PaneControl::form, PaneControl::testButton, PaneControl::saveButton,
                PaneControl::removeButton, PaneControl::list};
    }

    // Refuses before any run, as a member whose record carries something it cannot send.
    static Result<ConnectionCommand, ExtensionRunError> saveCommand(const Probe& probe, const Probe* saved) {
        // An empty url plays the record that cannot be sent. It returns before a command is made,
        // so the frame has an error to show and nothing to start.
        if (probe.url.isEmpty())
            return ExtensionRunError(ExtensionFailure::failed("Use at most 64 capacity profiles."));
        ConnectionCommand command;
        // Only the member's own words stand here. The runs seen by the tests begin with "probe"
        // and end with "--json", which are added outside this builder.
        command.arguments = {"add", probe.name, "--url", probe.url};
        // The flag makes the `saved` argument visible in the run: it needs a listed connection of
        // that name and an equal url, so a null `saved` leaves it out.
        if (saved && saved->url == probe.url) command.arguments << "--same-url";
        command.handAndKeep("probe/" + probe.name, probe.token);
        return command;
    }
    static ConnectionCommand removeCommand(const QString& name) {
        return ConnectionCommand::removal(name, {"probe/" + name});
    }
    // The listed connection decides whether the address is sent.
    static Result<ConnectionCommand, ExtensionRunError> testCommand(const Probe& probe, const Probe* saved) {
        ConnectionCommand command;
        command.arguments = {"test", probe.name};
        // With the listed url still in the form the run is just test and the name; a changed url,
        // or a name that is not listed, adds --url and the typed value.
        if (!saved || saved->url != probe.url) command.arguments << "--url" << probe.url;
        return command;
    }
    static ProbeServer testResult(TestReply reply) { return reply.server; }

    static QString trimmed(const QString& text) { return text.trimmed(); }
    static Result<Probe, QString> record(const ProbeForm& form) {
        // A name of blanks counts as missing. Name and url are trimmed, while the token is taken
        // exactly as typed, blanks included.
        if (trimmed(form.name).isEmpty()) return missingName();
        return Probe{trimmed(form.name), trimmed(form.url), form.token};
    }
    static ProbeForm form(const Probe& probe) { return {probe.name, probe.url, {}}; }
    static ProbeForm newForm() { return {}; }
    static QString rowText(const Probe& probe) { return probe.name + "   " + probe.url; }
    static std::optional<QString> testRefusal(const Probe&, const Probe*) { return std::nullopt; }
    // An unsupported server is reported in red.
    static ui::StatusText testReport(const ProbeServer& server, const Probe&, const Probe* saved) {
        if (!server.supported) return {"Connected, but this version is not supported yet.", ui::Tone::red};
        return {QString("Connected.") + closingLine(saved != nullptr), ui::Tone::secondary};
    }
};

using Fixture = PaneFixture<ProbeFamily>;

const QString kListed = R"({"connections":[{"name":"prod","url":"https://prom.example"}]})";

TEST(ConnectionFrameHooks, ARefusingBuilderRunsNothing) {
    Fixture f;
    f.form.form = {"prod", "", ""};
    f.pane.actions.save();
    Fixture::settle();
    EXPECT_TRUE(f.runs->runs.empty());
    EXPECT_EQ(f.pane.status(), (ui::StatusText{"Use at most 64 capacity profiles.", ui::Tone::red}));
}

TEST(ConnectionFrameHooks, BuildersSeeTheListedConnection) {
    Fixture f;
    // 4 is the catalogue's count, shown until the list is read; the list holds one connection, so
    // the text changes to 1 afterwards.
    f.controller.showStaticHelp(4);
    EXPECT_EQ(f.pane.status().text, "4 probe servers. Reading\u2026");
    f.controller.reload();
    f.finish(0, kListed);
    EXPECT_EQ(f.pane.status().text, "1 probe servers.");

    f.form.form = {"prod", "https://prom.example", ""};
    f.pane.actions.save();
    EXPECT_EQ(f.arguments(1),
              (QStringList{"probe", "add", "prod", "--url", "https://prom.example", "--same-url", "--json"}));
    // Runs are numbered in the order they start: 0 the list, 1 the save, 2 the list read again
    // after the save was accepted, 3 and 4 the two tests.
    f.finish(1, QString("{}"));
    f.finish(2, kListed);
    f.pane.actions.test();
    EXPECT_EQ(f.arguments(3), (QStringList{"probe", "test", "prod", "--json"}));
    f.finish(3, QString(R"({"server":{"supported":true}})"));
    f.form.form.url = "https://other.example";
    f.pane.actions.test();
    EXPECT_EQ(f.arguments(4),
              (QStringList{"probe", "test", "prod", "--url", "https://other.example", "--json"}));
}

TEST(ConnectionFrameHooks, ATestLocksWhatItsMemberSaysAndReportsInItsTone) {
    Fixture f;
    f.form.form = {"new", "https://prom.example", ""};
    f.pane.actions.test();
    EXPECT_TRUE(f.form.locked);
    EXPECT_EQ(f.pane.disabled, (PaneControls{PaneControl::testButton, PaneControl::saveButton,
                                             PaneControl::removeButton, PaneControl::list}));
    f.finish(0, QString(R"({"server":{"supported":false}})"));
    EXPECT_FALSE(f.form.locked);
    EXPECT_TRUE(f.pane.disabled.isEmpty());
    EXPECT_EQ(f.pane.status(),
              (ui::StatusText{"Connected, but this version is not supported yet.", ui::Tone::red}));
}

}  // namespace
}  // namespace connection_frame_hooks_test
}  // namespace quenmar::test
