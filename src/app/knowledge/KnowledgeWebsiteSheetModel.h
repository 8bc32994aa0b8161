#pragma once

// The website sheet's rules, apart from its widgets: the texts and rows of each kind of sheet, what every
// control shows in each state of the session (`sync`), and the form read from the controls
// (`readFields`). The sheet's widgets only apply them.

#include "app/knowledge/KnowledgeWebsiteSession.h"
#include "app/knowledge/core/KnowledgeWebsiteForm.h"
#include "app/ui/Tone.h"

#include <QString>
#include <QStringList>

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

struct ControlLook {
    bool enabled = true;
    bool hidden = false;
    QString text;

    bool operator==(const ControlLook&) const = default;
};

struct Look {
    ControlLook name;
    ControlLook address;
    ControlLook scope;
    ControlLook prefix;
    ControlLook pages;
    ControlLook depth;
    ControlLook concurrency;
    ControlLook embedding;
    ControlLook embeddingNote;
    ControlLook removeGone;
    ControlLook preview;
    ControlLook index;
    ControlLook save;
    ControlLook stop;
    ControlLook close;
    bool spinning = false;
    ControlLook message;
    ui::Tone messageTone = ui::Tone::secondary;
    // The report: the run's progress lines above the preview and result reports.
    QString outputProgress;
    QString outputReports;

    bool operator==(const Look&) const = default;
};

// Every control's state for the session as it is now.
Look sync(const KnowledgeWebsiteSession& session);

}  // namespace quenmar::KnowledgeWebsiteSheetModel
