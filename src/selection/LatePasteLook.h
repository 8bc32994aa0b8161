#pragma once

// A second look at the document for a paste its check did not see arrive. The clipboard keeps the rewrite for
// a busy program a while longer (ClipboardHold), and such a program may paste it then, over its selection or
// (having lost it meanwhile) beside it. The look goes by what the write read before the paste (the focused
// text element and the person's text around the selection), since a program busy enough to miss the check
// answers nothing right after it either: while the hold lasts, it looks whenever the hold looks at the
// clipboard after the program read the rewrite, so that a paste seen there ends the hold at once; when the
// hold has ended, what stands there then is what the person is told.
//
// Each look is the few calls into the program a paste's own check makes (the text around its selection):
// they block while the program answers, so no look runs on the main thread where a window waits for it.

#include "platform/Desktop.h"
#include "selection/PastedText.h"
#include "selection/WriteOutcome.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace quenmar {

class ClipboardHold;

class LatePasteLook {
public:
    // What the write read before its paste: the program's focused text element, the person's text around the
    // selection (`anchors`; none where the program showed none, or where its text could not be read:
    // `unread`) and the text around the caret just before the paste (`before`, with reachFor's reach).
    struct Bearings {
        platform::AXElementRef element;
        std::optional<PasteAnchors> anchors;
        TextAround before;
        bool unread = false;
    };

    LatePasteLook(platform::Desktop desktop, Bearings bearings, QString selected, QString replacement);

    // The look for the paste `hold` stages, which its check did not see, going by `bearings`: the hold asks
    // it at each of its looks once the target read the rewrite (ClipboardHold::lookForLatePaste).
    static std::shared_ptr<LatePasteLook> after(platform::Desktop desktop,
                                                const std::shared_ptr<ClipboardHold>& hold, Bearings bearings,
                                                const QString& selected, const QString& replacement);

    // Whether the rewrite has arrived in the text by now, in place or beside the person's text; looked at no
    // more often than every kLookPause (the hold looks at the clipboard more often).
    bool seenArriving();
    // `late` with what the text shows now, the hold having ended: what a look that saw the paste arrive
    // found, else a look now, asked again for up to kAnswerWait while the program does not answer. Where
    // someone's newer copy stayed on the clipboard, the look also tells whether that copy stands in the
    // selection's place (it reads the clipboard); while the person's text still stands then, the program
    // still owes the paste keys and pastes that copy when it gets to them: the text is looked at until it
    // changes, for as long as the hold would have kept the rewrite.
    LatePaste lookAgain(LatePaste late) const;

    // What a read of the text around the selection after the paste shows, against the anchors read before
    // it (`before`, the read they came from, with the same reach).
    static LatePaste::Found found(const TextAround& now, const TextAround& before,
                                  const PasteAnchors& anchors, const QString& selected,
                                  const QString& replacement, bool targetRead);

    // How far either side of the selection both reads reach for `replacement`: as far as a paste's own check.
    static TextAround reachFor(const QString& replacement, platform::AXSelectionContext around = {});

    // The least time between two looks while the hold lasts, and how long the look after it waits for a
    // program that does not answer (each call to a busy program runs out in half a second, and the program
    // then goes unasked for a second).
    static constexpr double kLookPause = 0.25;
    static constexpr double kAnswerWait = 2.5;

private:
    // One read of the text around the selection now; nothing where the program did not answer, or the
    // read failed otherwise (`unanswered` says which).
    std::optional<TextAround> readNow(bool& unanswered) const;
    // Whether someone's newer copy, read from the clipboard now, stands where the selection stood.
    bool newerCopyInPlace(const TextAround& now) const;
    // The look after the hold waits on the desktop's clock on the main thread, whose events go on meanwhile
    // (the bridge waits there), and in real time elsewhere.
    static bool onMainThread();
    double waitedNow(bool mainThread) const;
    void pause(bool mainThread, double seconds) const;

    const platform::Desktop desktop_;
    // The hold of the paste: how long the program may still handle the paste keys.
    std::weak_ptr<ClipboardHold> hold_;
    const Bearings bearings_;
    const QString selected_;
    const QString replacement_;

    // The hold's looks (on its waiting thread) and the look after it (on another) meet here.
    mutable std::mutex mutex_;
    std::optional<double> lookedAt_;                // when the last look while the hold lasted ran
    std::optional<LatePaste::Found> seenArriving_;  // what such a look saw arrive
};

}  // namespace quenmar
