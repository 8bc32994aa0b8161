#pragma once

// The website sheet's rules, apart from its widgets: the texts and rows of each kind of sheet (`layout`),
// what every control shows in each state of the session (`sync`), and the form read from the controls
// (`readFields`). The sheet's widgets only apply them; the Confluence sheet's model has the same shape.

#include "app/knowledge/KnowledgeWebsiteSession.h"
#include "app/knowledge/core/KnowledgeWebsiteForm.h"
#include "app/ui/ControlLook.h"
#include "app/ui/Dialogs.h"
#include "app/ui/StatusText.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar::KnowledgeWebsiteSheetModel {

// What does not change while the sheet is open: it follows the session's kind.
struct Layout {
    QString windowTitle;
    QString intro;
    QString addressLabel;
    bool hasNameRow = false;
    bool hasEmbeddingRow = false;
    QString indexTitle;
    QString indexToolTip;
    // Preview for adding; Save Settings and Remove pages that are gone for updating.
    bool hasPreview = false;
    bool hasSaveAndRemoveGone = false;
};

Layout layout(const KnowledgeWebsiteSession::Kind& kind);

// The items of the two pop-ups, in the order of the form's cases.
QStringList scopeItems();
QStringList embeddingItems();

// The values of the controls, as the sheet holds them.
struct Fields {
    QString name;
    QString address;
    int scopeIndex = 0;  // -1 when nothing is selected
    QString prefix;
    QString pages;
    QString depth;
    QString concurrency;
    int embeddingIndex = 0;  // -1 when nothing is selected
    bool removeGone = false;

    bool operator==(const Fields&) const = default;
};

// The controls filled from a form, once, when the sheet opens.
Fields fieldsOf(const KnowledgeWebsiteForm& form);

// The form the controls give: the name trimmed of blanks, everything else as typed; the embedding is the
// default one whenever the session's embedding is locked, whatever the pop-up shows.
KnowledgeWebsiteForm readFields(const KnowledgeWebsiteSession& session, const Fields& fields);

struct Look {
    ui::ControlLook name;
    ui::ControlLook address;
    ui::ControlLook scope;
    ui::ControlLook prefix;
    ui::ControlLook pages;
    ui::ControlLook depth;
    ui::ControlLook concurrency;
    ui::ControlLook embedding;
    ui::ControlLook removeGone;
    ui::ControlLook preview;
    ui::ControlLook index;
    ui::ControlLook save;
    ui::ControlLook stop;
    ui::ControlLook close;
    bool spinning = false;
    QString embeddingNote;   // hidden when empty
    ui::StatusText message;  // hidden when empty
    // The report: the run's progress lines above the preview and result reports.
    QString outputProgress;
    QString outputReports;

    bool operator==(const Look&) const = default;
};

// Every control's state for the session as it is now.
Look sync(const KnowledgeWebsiteSession& session);

// Why Escape leaves the sheet open, said on its message line: a run or a save still going, or what was typed
// and not taken (what Quit names too); none where Escape closes it, as Close does.
std::optional<QString> whyEscapeStays(const KnowledgeWebsiteSession& session);

// What Close and the window manager's close ask before they discard what was typed and not taken, "Discard"
// first and the keyboard on Cancel; none where closing loses nothing.
std::optional<ui::Alert> closeQuestion(const KnowledgeWebsiteSession& session);

}  // namespace quenmar::KnowledgeWebsiteSheetModel
