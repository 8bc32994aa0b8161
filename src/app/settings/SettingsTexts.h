/*
 * Supplies the wording that the settings window's code puts into its controls, so that logic such
 * as refreshProviderControls and applyManagedLocks picks a text by name and holds no wording
 * itself. Some constants are whole texts; others are fragments that callers join to a notice, a
 * reason or a name, so a space at their start or end is part of the result. Texts with numbered
 * markers must be filled in before they are shown. The one function here chooses between whole
 * sentences by a count. Several texts quote button titles or figures by hand, so a change to one
 * of those has to be carried through to them.
 */
#pragma once

// The words of the settings window: titles, labels, placeholders, tooltips and status lines. Exact texts;
// where a text has paragraphs they are joined by one empty line.

#include <QString>

namespace quenmar::SettingsTexts {

// As inline constants these are one object each, shared by every source file that includes the
// header. They are constructed before main runs, but in no dependable order against globals of
// other source files, so a global's initializer should not read them.
inline const QString windowTitle = QStringLiteral("Quenmar Settings");
inline const QString generalTitle = QStringLiteral("General");
inline const QString extensionsTitle = QStringLiteral("Extensions");
inline const QString conversationsTitle = QStringLiteral("Conversations");

// The Conversations tab.
inline const QString tabsInAsk = QStringLiteral("Tabs in Ask");
// The pieces of a long text are joined by the compiler with nothing between them, so a piece that
// breaks between words must carry the space itself: "at a " and "time." give "at a time.", and
// without that space the two words would run together.
inline const QString tabsNote = QStringLiteral(
    "Each tab is its own conversation, with its own attached systems and files. One question runs at a "
    "time.");
inline const QString showTabs = QStringLiteral("Show tabs");
inline const QString alongTheTop = QStringLiteral("Along the top");
inline const QString inASidebar = QStringLiteral("In a sidebar");

// Titles of the General tab's switches and buttons.
inline const QString choose = QStringLiteral("Choose\u2026");
inline const QString clear = QStringLiteral("Clear");
inline const QString webSearch = QStringLiteral("Web search");
inline const QString webApproval = QStringLiteral("Ask before each web search");
inline const QString streamAnswer = QStringLiteral("Show the answer as it's written");
inline const QString apiKey = QStringLiteral("API key");
inline const QString workspaceID = QStringLiteral("Workspace ID");
inline const QString launchAtLogin = QStringLiteral("Launch Quenmar at login");
inline const QString notify = QStringLiteral("Notify when work finishes in the background");
inline const QString notifyQuestion = QStringLiteral("Include the question in notifications");
inline const QString diagnostics = QStringLiteral("Write a diagnostic log");
inline const QString showLog = QStringLiteral("Show Log");
// The test button's title while the model is the user's to choose. refreshProviderControls sets it
// again on each run and takes testConnection instead when the "model" setting is forced.
inline const QString testAndLoad = QStringLiteral("Test & Load Models");
inline const QString testConnection = QStringLiteral("Test Connection");
inline const QString save = QStringLiteral("Save");
inline const QString cancel = QStringLiteral("Cancel");

// The labels of the grid's left column.
inline const QString aiProviderLabel = QStringLiteral("AI provider");
inline const QString endpointLabel = QStringLiteral("Endpoint");
inline const QString trustedCALabel = QStringLiteral("Trusted CA");
inline const QString modelLabel = QStringLiteral("Model");
inline const QString timeoutLabel = QStringLiteral("Timeout (ms)");
inline const QString temperatureLabel = QStringLiteral("Temperature");
inline const QString contextWindowLabel = QStringLiteral("Context window");
inline const QString searchServiceLabel = QStringLiteral("Search service");
inline const QString globalShortcutLabel = QStringLiteral("Global shortcut");
inline const QString accentColourLabel = QStringLiteral("Accent colour");

// Placeholders.
inline const QString timeoutPlaceholder = QStringLiteral("30000");
inline const QString temperaturePlaceholder = QStringLiteral("Default");
inline const QString contextTokensPlaceholder = QStringLiteral("Ask the model");
// Seen just for Anthropic: refreshProviderControls hides the workspace label, field and row for
// the other providers.
inline const QString workspaceIDPlaceholder = QStringLiteral("wrkspc_\u2026");
inline const QString trustedCAPlaceholder = QStringLiteral("optional: your organization's CA file");
// The key field's placeholder while authentication is on. providerChanged empties the field, so
// this shows again after a change of provider, and a key typed for the previous one is not carried
// over.
inline const QString keepStoredKey = QStringLiteral("Leave blank to keep the stored key");
// Set in the same pass that disables and hides the key field, when the authentication switch is
// off.
inline const QString authenticationDisabled = QStringLiteral("Authentication disabled");

// The privacy notice of a public endpoint, around the provider's own notice.
inline const QString externalPrefix = QStringLiteral("External: ");
// Starts with a space because refreshPrivacyNotice joins the parts as they are: "External: ", the
// notice, then this. Only an endpoint of the publicAddress kind gets the two additions and the
// caution tone; for others the notice stands alone.
inline const QString externalSuffix = QStringLiteral(
    " Confirm that your organization permits this data before use. Quenmar never silently falls back to a "
    "cloud provider.");

// Tooltips.
inline const QString temperatureHelp = QStringLiteral(
    "Applies to future questions. Lower values reduce variation. Enter 0\u20132 (Anthropic: 0\u20131), or "
    "leave "
    "blank for defaults. Some models do not support temperature.");
// "Below" refers to the place of the search service's row in the window, so moving that row means
// rewording this.
inline const QString webSearchHelp = QStringLiteral(
    "Lets plain questions (no database or knowledge source attached) search the web for facts outside your "
    "files, through the search service below. Text from your files is never put in a search.");
inline const QString streamAnswerHelp = QStringLiteral(
    "The answer appears as the model writes it. Quenmar checks every figure when the answer is finished, so "
    "a number can change at the end; a note says why.");
inline const QString accentHelp = QStringLiteral(
    "The colour of the Ask window: Send, the web globe, the chips, the question bubble, headings, links, "
    "suggestions and toggle buttons. Applies at once, to what is already shown too.");
inline const QString webApprovalHelp = QStringLiteral(
    "Before a web search or page is fetched, shows exactly what would be sent and waits for Allow or Skip. "
    "Nothing is sent until you allow it.");
// The figures are typed by hand and belong together: 16k is 16,384 tokens, and 4,096 is a quarter
// of it. If the assumed window changes, both the number and the fraction have to change here.
inline const QString contextTokensHelp = QStringLiteral(
    "How much text the model can hold at once.\n\n"
    "Leave blank for Ollama: it reports its own window.\n\n"
    "Set it for a gateway such as LiteLLM or vLLM. They cannot report it, so Quenmar assumes 4,096 and sends "
    "a "
    "quarter of what a 16k model could take.\n\n"
    "Use the model's real window. Too high is worse than too low: an oversized prompt is silently cut down, "
    "and the answer looks the same either way.");
inline const QString trustedCAHelp = QStringLiteral(
    "A certificate authority file (.crt or .pem) to trust, for when your AI service or a connected system "
    "uses your organization's own certificate.\n\n"
    "Your system may already trust it; Quenmar's engine reads only what it is given here. Leave blank if "
    "your certificates come from a public authority.");
// Makes a promise to the user about what an entry can hold. Anyone adding to the log must keep to
// step names and numbers, or this text becomes untrue.
inline const QString diagnosticsHelp = QStringLiteral(
    "Records which steps ran and how long things were, so a failure that shows nothing on screen can still "
    "be diagnosed.\n\n"
    "It cannot record your text. Every entry is a step name and a set of numbers; there is no way for a "
    "selection, a question or an answer to reach the file.\n\n"
    "Off by default. Turn it on, reproduce the problem, then send the log.");
inline const QString notifyHelp = QStringLiteral(
    "A notification when an answer or an indexing run finishes while Quenmar is not in front. It never "
    "carries answer text or data.");
// The 60 is part of the words and not taken from a constant, so a different limit has to be
// entered here as well.
inline const QString notifyQuestionHelp =
    QStringLiteral("Adds the first 60 characters of your question to the notification. Off by default.");
// Only the installed program can start at login (LoginItemManager).
inline const QString launchAtLoginUnavailable =
    QStringLiteral("Install Quenmar and start the installed program to configure launch at login.");
inline const QString infoButtonLabel = QStringLiteral("More about this setting");

// Locks.
inline const QString managedByAdministrator = QStringLiteral("Managed by your administrator.");
// Not the tooltip of a locked control: applyManagedLocks gives those managedByAdministrator.
inline const QString setByAdministrator = QStringLiteral("Set by your administrator.");

// Status lines.
// The desktop's own startup settings are where such an approval is given.
inline const QString loginApproval =
    QStringLiteral("Login launch requires approval in your desktop's startup settings.");
// Quotes the title in showLog, as nothingLogged does; renaming that button means changing both.
inline const QString diagnosticsOn =
    QStringLiteral("Diagnostic log on. Reproduce the problem, then press Show Log.");
inline const QString diagnosticsOff = QStringLiteral("Diagnostic log off.");
inline const QString nothingLogged =
    QStringLiteral("Nothing logged yet. Reproduce the problem, then press Show Log.");
inline const QString diagnosticsStaysOn =
    QStringLiteral("The diagnostic log stays on while QUENMAR_DIAGNOSTICS is set.");
// Ends in a space so that the reason can follow directly. couldNotSwitchOff and couldNotWriteTo
// are built the same way.
inline const QString couldNotSwitchOn = QStringLiteral("Could not switch on the diagnostic log. ");
inline const QString couldNotSwitchOff = QStringLiteral("Could not switch off the diagnostic log. ");
inline const QString couldNotWriteTo = QStringLiteral("Quenmar could not write to ");
// The connection test. %1, %2, %3: the count ("3 models"), the model, the first model.
inline const QString connecting = QStringLiteral("Connecting\u2026");
inline const QString connectingAndLoading = QStringLiteral("Connecting and loading models\u2026");
inline const QString connectionFailed = QStringLiteral("Connection failed: ");
inline const QString noModelList = QStringLiteral(
    "Reached the endpoint, but it does not publish a model list. Enter the model name manually.");
// The engine reads only the certificate authorities it is given, whatever the system trusts.
inline const QString trustFailure = QStringLiteral(
    "Your system trusts this endpoint's certificate, but Quenmar's engine does not yet, so Explain and Ask "
    "would fail even though this test can reach it.\n\n"
    "To fix it: set Trusted CA, below Endpoint, to your organization's certificate authority file (.crt or "
    ".pem), and test again.");
inline const QString inMemoryUnreadable =
    QStringLiteral("Connected to the model catalogue, but could not read Ollama's in-memory models: ");
// Here %1 is the model's name, as in forcedModelMissing, whereas in the "Loaded" texts below it is
// the count.
inline const QString forcedModelAvailable =
    QStringLiteral("Connected. %1, set by your administrator, is available.");
inline const QString forcedModelMissing = QStringLiteral(
    "Connected, but this server does not list %1, the model your administrator set. If requests fail, tell "
    "your administrator.");
inline const QString nothingInMemory = QStringLiteral(
    "Connected. No model is in memory right now, so there is nothing to list. Run one in Ollama and test "
    "again, or type its name here.");
// Begins with a space, since it is added after a sentence that is already complete.
inline const QString inMemorySuffix = QStringLiteral(" These are the models currently in memory.");
// The count arrives with its noun, so "3 models" gives "Loaded 3 models." and the singular is
// settled before this text is filled in. Passing all values in one arg call is the sound way: with
// chained calls, a model name that itself contained a marker such as %2 would be filled in by the
// next call.
inline const QString loadedAvailable = QStringLiteral("Connected. Loaded %1. %2 is available.");
// %2 is the model that is missing and %3 the one selected in its place; in loadedSelected, %2 is
// the selected one.
inline const QString loadedNotAvailable =
    QStringLiteral("Connected. Loaded %1. %2 is not available here, so %3 is selected.");
inline const QString loadedSelected = QStringLiteral("Connected. Loaded %1, and selected %2.");
// A stored key is sent only to the endpoint it was saved for.
inline const QString typeKeyToTest = QStringLiteral(
    "Type the API key to test this endpoint. Quenmar sends a stored key only to the endpoint it was saved "
    "for.");

// Save.
inline const QString consentTitleExternal =
    QStringLiteral("Selected text will leave your private environment");
inline const QString consentTitle = QStringLiteral("Confirm where your selected text is sent");
inline const QString consentText = QStringLiteral(
    "Do not send secrets, regulated data, customer data, or other sensitive content unless your organization "
    "explicitly permits it for this endpoint. Quenmar sends only the active selection, bounded context, and "
    "rewrite instructions; it does not send the entire document or silently switch providers.");
// Ends in a space because a name completes the title; consentUseEndpoint is complete as it stands.
inline const QString consentUse = QStringLiteral("I Understand and Use ");
inline const QString consentUseEndpoint = QStringLiteral("I Understand and Use This Endpoint");
inline const QString searchAddressInvalid = QStringLiteral("The search service address is not valid");
// %1: the local search service's address.
inline const QString searchAddressExample =
    QStringLiteral("Enter an http or https address such as %1, or leave it blank.");
inline const QString chooseCA = QStringLiteral("Choose your organization's certificate authority file");

// Escape, where closing would lose something: the window stays open and says how to go on.
inline const QString escapeKeepsEdits =
    QStringLiteral("Your changes are not saved yet: Save keeps them, Cancel discards them.");
inline const QString escapeKeepsTest =
    QStringLiteral("The connection test is still running: Cancel stops it and closes the window.");
// The title bar's close (Alt+F4, ×) over the same changes: it asks, Save first.
inline const QString closeQuestion = QStringLiteral("Save your changes to the settings before closing?");
// Names the choices by their titles, so it has to stay in step with save and discardChanges.
inline const QString closeQuestionText = QStringLiteral(
    "Your changes are not saved yet: Save keeps them, Discard Changes closes the window without them.");
inline const QString discardChanges = QStringLiteral("Discard Changes");
// Unticking Tabs in Ask while other tabs hold questions typed and not sent, which closing them loses.
inline const QString tabsOffQuestion = QStringLiteral("Switch tabs off?");
// Expects at least one question: 0 would take the plural branch and read "closes 0 tabs". The one
// number serves for tabs and questions alike, as each such tab counts once. Both forms are whole
// sentences because more than the noun changes between them.
inline QString tabsOffLoses(int questions) {
    if (questions == 1)
        return QStringLiteral(
            "Switching tabs off closes a tab that holds a question typed and not sent: the question will be "
            "lost.");
    // With 3 this reads "closes 3 tabs that hold questions". The singular text has no marker, so
    // arg is applied to this one alone.
    return QStringLiteral(
               "Switching tabs off closes %1 tabs that hold questions typed and not sent: the questions will "
               "be lost.")
        .arg(questions);
}
inline const QString switchTabsOff = QStringLiteral("Switch Off");
// Quit over the same changes: its question lists this line among what quitting would lose.
inline const QString unsavedAtQuit = QStringLiteral("Your changes in Settings, not saved yet");

}  // namespace quenmar::SettingsTexts
