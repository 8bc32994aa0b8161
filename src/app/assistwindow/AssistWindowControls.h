#pragma once

// Everything the Assist window shows that its controller decides: texts, colours, which controls are
// shown and which may be used. The controller keeps one of these and hands the whole of it to its window
// after every change; the window sets its widgets from it and keeps nothing of its own but what the user
// changes (the composer's text, the answer length, the scroll position).

#include "app/assistwindow/core/AssistAccent.h"
#include "app/engine/TranslationLanguage.h"
#include "app/ui/Tone.h"

#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace quenmar {

// What the chips row shows.
struct AssistChipsLook {
    std::optional<QString> systemCommand;  // whose glyph the system chip shows; the plain symbol when none
    QString systemTitle = QStringLiteral("Nothing attached");
    QString systemToolTip;
    bool systemAccented = false;
    QString model;                      // empty hides the model chip
    std::optional<QString> filesTitle;  // none hides the files chip
    bool filesAccented = false;
    std::optional<double> ringFraction;  // none hides the usage ring

    bool operator==(const AssistChipsLook&) const = default;
};

// How one translation language button is drawn.
struct AssistLanguageLook {
    bool active = false;
    // The bezel's colour; none for the plain button.
    std::optional<QColor> bezel;
    // The title's colour; none for the plain title.
    std::optional<QColor> title;

    bool operator==(const AssistLanguageLook&) const = default;
};

struct AssistWindowControls {
    QString heading;
    // Hidden while empty.
    QString status;
    ui::Tone statusTone = ui::Tone::secondary;

    bool languageRowShown = false;
    std::optional<TranslationLanguage> chosenLanguage;
    // English, then Spanish.
    std::array<AssistLanguageLook, 2> languages;
    bool replaceShown = false;
    bool replaceEnabled = true;

    bool composerShown = false;
    bool composerEnabled = true;
    bool sendShown = false;
    bool sendEnabled = true;
    double sendAlpha = 1.0;
    QString sendToolTip = QStringLiteral("Ask (Return)");
    bool stopShown = false;
    bool stopEnabled = true;

    bool webShown = false;
    bool webOn = true;
    bool webEnabled = true;
    QString webToolTip = QStringLiteral("Web search is on for this conversation. Click to turn it off.");

    bool chipRowShown = false;
    bool systemChipEnabled = true;
    AssistChipsLook chips;

    bool copyEnabled = true;
    bool exportEnabled = true;
    bool clearEnabled = true;
    bool clearShown = false;
    QString closeTitle = QStringLiteral("Close");
    // The spinner turns.
    bool busy = false;

    // The context meter and the line under it, shown together.
    bool contextShown = false;
    double meterValue = 0;  // 0 to 100
    QString contextText;
    ui::Tone contextTone = ui::Tone::secondary;
    std::optional<QString> contextToolTip;

    // The accent resolved for the window's palette; none until the first accent refresh.
    std::optional<AssistAccentPalette::Style> accent;

    bool operator==(const AssistWindowControls&) const = default;
};

}  // namespace quenmar
