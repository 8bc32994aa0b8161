#pragma once

// The registry of the extensions: each connection family and the security review registers, in one entry,
// its command word, the pane the Extensions tab opens for it (its tile is shown for that word), the glyph
// drawn for the word, the kinds of secret its account words hold, the secret store it keeps beside the
// connection secrets, and whether the engine gateway tracks its data as a system. Areas above (the
// knowledge pane) register theirs the same way where the settings window gathers them
// (ExtensionPaneTable).
//
//   for (const ExtensionRegistration& entry : extensionRegistrations())
//       page.setPaneFactory(entry.word, paneFactory(entry, services));

#include "app/config/ConnectionSecretName.h"
#include "app/engine/ExtensionRuns.h"
#include "app/extensions/core/SecretStores.h"
#include "app/extensions/views/ExtensionsPage.h"
#include "app/ui/ExtensionGlyph.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <memory>

namespace quenmar {

class EmbeddingKeyStoring;
class EngineSettings;
namespace platform {
class Clock;
class Keychain;
class Preferences;
}  // namespace platform
namespace ui {
class Dialogs;
}

// What the panes use; the clock and the dialogs outlive every pane made.
struct ExtensionPaneServices {
    std::shared_ptr<ExtensionRuns> runs;
    platform::Clock& clock;
    ui::Dialogs& dialogs;
    std::function<void(const QUrl&)> openURL;  // the written evidence report is opened with it
    // The metric index panel's settings copy and metric-embedding key store (either may be null) and the
    // preferences it reads and writes (without them, no panel).
    std::shared_ptr<EngineSettings> engineSettings = nullptr;
    std::shared_ptr<EmbeddingKeyStoring> embeddingKeys = nullptr;
    platform::Preferences* preferences = nullptr;
    // The registered secret stores (extensionSecretStores), handed to every pane; a pane finds its own by
    // name.
    SecretStores secretStores = {};
};

struct ExtensionRegistration {
    QString word;  // the engine's command word: the catalogue entry whose tile opens the pane
    ui::ExtensionGlyph::Drawing glyph = ui::ExtensionGlyph::Drawing::cylinder;
    QList<SecretKind> secretKinds;  // the account words of its connection secrets, with what each holds
    // The store it keeps beside the connection secrets, under this name in every pane's bundle; none for
    // most.
    QString storeName = {};
    std::function<std::shared_ptr<NamedSecretStore>(platform::Keychain&)> makeStore = {};
    // Its pane, made on the first opening: with the help panel it answers to, null outside the help
    // protocol.
    std::function<ExtensionsPage::Pane(const ExtensionPaneServices&, QWidget* parent)> makePane;
    // A system whose data the gateway tracks (ExtensionCommand::isSystem): identical list reads may share
    // one engine run, and its changes are counted so that no read joins across one.
    bool isSystem = false;
};

// The connection families' and the security review's registrations: a ConnectionsPane with its member's
// form, whose controller is its help panel (Prometheus's with the metric index panel at its foot), and the
// security review.
QList<ExtensionRegistration> extensionRegistrations();

// The factory ExtensionsPage::setPaneFactory takes: the entry's pane over `services`.
ExtensionsPage::PaneFactory paneFactory(const ExtensionRegistration& entry, ExtensionPaneServices services);

// Every store the entries register, made over the keychain (which outlives them).
SecretStores secretStoresOf(const QList<ExtensionRegistration>& entries, platform::Keychain& keychain);

// Hands the entries' glyphs, secret kinds and systems to the tiers below that draw, word and run them (ui,
// config, engine), replacing what was handed before; on the main thread, before any window draws a glyph
// or any extension runs.
void useRegistrations(const QList<ExtensionRegistration>& entries);

}  // namespace quenmar
