#pragma once

// What the Confluence sheet shows for a session, decided here so that the sheet only applies it: which
// rows, fields and buttons are shown and enabled, the texts that depend on the session, the message and
// its tone, the note on the kept sign-in; and the form read back from the sheet's fields.

#include "app/knowledge/KnowledgeConfluenceSession.h"
#include "app/ui/Tone.h"

#include <QList>
#include <QString>

namespace quenmar {

struct KnowledgeConfluenceSheetState {
    // Texts that follow the session's kind.
    QString windowTitle;
    QString intro;
    QString indexTitle;
    QString indexToolTip;
    bool adding = false;

    bool fieldsEnabled = false;  // name, address, user, secret, CA file, page limit
    bool clearsSecret = false;   // the session holds no typed secret: the secret field is emptied
    bool authEnabled = false;
    bool scopeEnabled = false;
    bool treeEnabled = false;
    bool spaceBoxesEnabled = false;
    // A listing is under way: the boxes of the last one stay (disabled) until it ends, so that the same
    // listing again leaves them, and the user's ticks, as they were.
    bool keepsShownSpaces = false;
    bool spacesRowShown = false;
    bool treeRowShown = false;
    bool userRowShown = false;
    QString secretLabel;
    QString secretPlaceholder;
    bool startsEnabled = false;  // List Spaces, Count Pages, the index button and Close
    bool continueShown = false;
    bool continueEnabled = false;
    bool stopShown = false;
    bool stopEnabled = false;
    bool spinning = false;
    QString message;  // hidden when empty
    ui::Tone messageTone = ui::Tone::secondary;
    QString keptNote;
    // The report: the run's progress lines above the reports of the last runs.
    QString outputProgress;
    QString outputReports;

    bool operator==(const KnowledgeConfluenceSheetState&) const = default;

    static KnowledgeConfluenceSheetState of(const KnowledgeConfluenceSession& session);

    // A space's check box: "KEY  Name", then ", type" and ", status" unless they are the usual ones.
    static QString spaceTitle(const KnowledgeConfluenceSpace& space);
};

// The sheet's fields as they stand.
struct KnowledgeConfluenceSheetFields {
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

    // The form they make: the name trimmed of blanks (the only trimmed field), the chosen spaces those
    // ticked, in the order shown.
    KnowledgeConfluenceForm form(const QList<KnowledgeConfluenceSpace>& shownSpaces) const;
};

}  // namespace quenmar
