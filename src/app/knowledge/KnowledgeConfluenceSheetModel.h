#pragma once

// The Confluence sheet's rules, apart from its widgets, in the shape of the website sheet's: what follows
// the session's kind (`layout`), what every control shows in each state of the session (`sync`), and the
// form read from the controls (`readFields`). The sheet's widgets only apply them.

#include "app/knowledge/KnowledgeConfluenceSession.h"
#include "app/ui/ControlLook.h"
#include "app/ui/Dialogs.h"
#include "app/ui/StatusText.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar::KnowledgeConfluenceSheetModel {

// What does not change while the sheet is open: it follows the session's kind.
struct Layout {
    QString windowTitle;
    QString intro;
    QString indexTitle;
    QString indexToolTip;
    // An add sheet has every row and List Spaces and Count Pages; an update sheet only the sign-in rows.
    bool adding = false;
};

Layout layout(const KnowledgeConfluenceSession::Kind& kind);

// The values of the controls, as the sheet holds them.
struct Fields {
    QString name;
    QString url;
    int authIndex = 0;  // -1 when nothing is selected
    QString user;
    QString secret;
    QString caFile;
    int scopeIndex = 0;
    QString tree;
    QString maxPages;
    QList<bool> ticks;  // one per space shown, in order

    bool operator==(const Fields&) const = default;
};

// The controls filled from a form, once, when the sheet opens; the secret and the ticks are not filled.
Fields fieldsOf(const KnowledgeConfluenceForm& form);

// The form the controls give: the name trimmed of blanks (the only trimmed field), the chosen spaces those
// ticked, in the order shown.
KnowledgeConfluenceForm readFields(const Fields& fields, const QList<KnowledgeConfluenceSpace>& shownSpaces);

struct Look {
    ui::ControlLook name;
    ui::ControlLook address;
    ui::ControlLook auth;
    ui::ControlLook user;  // shown for a password sign-in only
    ui::ControlLook secret;
    ui::ControlLook ca;
    ui::ControlLook scope;
    ui::ControlLook spaces;  // the space boxes; shown for spaces
    ui::ControlLook tree;    // shown for a page tree
    ui::ControlLook pages;
    ui::ControlLook listSpaces;
    ui::ControlLook count;
    ui::ControlLook index;
    ui::ControlLook continueRun;
    ui::ControlLook stop;
    ui::ControlLook close;
    bool spinning = false;

    QString secretLabel;
    QString secretPlaceholder;
    bool clearsSecret = false;  // the session holds no typed secret: the secret field is emptied
    // A listing is under way: the boxes of the last one stay (disabled) until it ends, so that the same
    // listing again leaves them, and the user's ticks, as they were.
    bool keepsShownSpaces = false;
    ui::StatusText message;  // hidden when empty
    QString keptNote;
    // The report: the run's progress lines above the reports of the last runs.
    QString outputProgress;
    QString outputReports;

    bool operator==(const Look&) const = default;
};

// Every control's state for the session as it is now.
Look sync(const KnowledgeConfluenceSession& session);

// Why Escape leaves the sheet open, said on its message line: a run still going, or what was typed and not
// taken (what Quit names too); none where Escape closes it, as Close does.
std::optional<QString> whyEscapeStays(const KnowledgeConfluenceSession& session);

// What Close and the window manager's close ask before they discard what was typed and not taken, "Discard"
// first and the keyboard on Cancel; none where closing loses nothing.
std::optional<ui::Alert> closeQuestion(const KnowledgeConfluenceSession& session);

// A space's check box: "KEY  Name", then ", type" and ", status" unless they are the usual ones.
QString spaceTitle(const KnowledgeConfluenceSpace& space);

}  // namespace quenmar::KnowledgeConfluenceSheetModel
