#pragma once

// What a write into another program is known to have done, and the one sentence that tells each outcome:
// the rewrite panel, the Assist windows and the bridge all say what is written here (each adds only what the
// person can do next). A sentence says only what was checked: the rewrite seen where the selection was, the
// target's own process taking it from the clipboard, or neither.

#include <QString>

#include <memory>
#include <optional>

namespace quenmar {

class LatePasteLook;

enum class ReplacementStrategy {
    directAccessibility,  // write into the element's selected-text attribute
    keyboardClipboard,    // paste with a synthesised Command-V
};

// What the target's text showed after a write, with why. The numbers are the diagnostic log's. A paste's
// clipboard is kept for the target until the paste was seen arriving (see ClipboardHold): every unverified
// paste below may still land, and its late outcome says when the person's clipboard is back.
enum class WriteCheck {
    notWritten = 0,     // refused before anything was written or pasted
    seenInPlace = 1,    // applied: the replacement stands where the selection stood
    seenAbsent = 2,     // unverified: the paste arrived in the target's text, but not where the selection was
    pasteNotTaken = 3,  // not applied: the target's own process never read the paste from the clipboard
    refused = 4,        // not applied: the target refused the direct write; its text is as it was
    terminal = 5,       // not applied: a terminal's selection is its output, and nothing is typed into one
    noText = 6,         // unverified: the target read the paste but shows no text (or not the selection)
    readFailed = 7,     // unverified: its text could not be read back after the write
    unconfirmed = 8,    // unverified: a direct write left a text that is neither the old one nor the new one
    elsewhere = 9,  // unverified: a direct write changed the target's text, but not where the selection was
    // unverified: the target has not read the paste from the clipboard yet; the clipboard keeps the rewrite
    // for it a while (a busy program handles the keys late), so it may still land
    pasteNotYetTaken = 10,
    // unverified: someone copied before the paste was seen, so the target may paste their copy instead
    pasteOverwritten = 11,
    // not applied: the target's paste goes beside its selection rather than over it (Emacs; Tk's text and
    // classic entry fields), so nothing is typed into it
    pastesBeside = 12,
    // unverified: the target read the clipboard, but the rewrite was not seen in its text (a read is no
    // paste: programs read the clipboard whenever it changes)
    readNotSeen = 13,
    // unverified: a later operation of ours (a read or a rewrite) started before this paste was seen, and
    // took the person's clipboard over
    pasteSuperseded = 14,
};

enum class WriteOutcome {
    applied,     // seen where the selection was
    unapplied,   // the document holds its text as it was
    unverified,  // the document may have changed: the person is told to look, and keeps the rewrite
};

WriteOutcome writeOutcome(WriteCheck check);

inline bool isUnverified(WriteCheck check) {
    return writeOutcome(check) == WriteOutcome::unverified;
}

// The sentence true of what was checked; empty for notWritten, whose failure has its own message.
QString writeSentence(WriteCheck check);
// What became of a paste its check did not see, once the clipboard stopped keeping the rewrite for it: how
// the hold ended, and what a second look at the document found then (see LatePasteLook).
struct LatePaste {
    enum class Ending {
        restored,       // the person's clipboard is back: a paste handled only now pastes that
        newerCopyKept,  // someone else's copy stands and stays: the target may paste it instead
        handedOn,       // a later operation of ours took the person's clipboard over, and brings it back
    };
    enum class Found {
        unseen,       // not looked at: the program showed no text around the selection before the paste
        inPlace,      // the rewrite stands where the selection stood: the program pasted it late
        beside,       // the rewrite arrived, and the person's text still stands beside it
        absent,       // the person's text stands as it was, and the rewrite did not arrive near it
        unread,       // the program's text could not be read (it did not answer)
        changed,      // the text there holds neither the person's text as it was nor the rewrite
        copyInPlace,  // someone's newer copy, which stayed on the clipboard, stands where the selection stood
    };
    Ending ending = Ending::restored;
    bool targetRead = false;  // the target's process read the rewrite from the clipboard meanwhile
    Found found = Found::unseen;

    friend bool operator==(const LatePaste&, const LatePaste&) = default;
};
// What the late outcome means for the document: applied once the rewrite was found in place; the rest is
// unverified (a paste never read may still come from a program that reads it late: not unapplied either).
WriteOutcome latePasteOutcome(const LatePaste& late);
// Whether the second look found the rewrite in the document (in place or beside): its sentence says where.
inline bool foundInDocument(const LatePaste& late) {
    return late.found == LatePaste::Found::inPlace || late.found == LatePaste::Found::beside;
}
QString latePasteSentence(const LatePaste& late);

// How far a write went, for the diagnostic log and for what the person is told.
struct ReplacementWrite {
    std::optional<ReplacementStrategy> route;  // the route that wrote or pasted; none when refused before
    WriteCheck check = WriteCheck::notWritten;
    // For a paste its check did not see: where to look for it later, by what the write read before it.
    std::shared_ptr<LatePasteLook> latePasteLook;
    // The target's text was read back and holds the replacement.
    bool readBack() const { return check == WriteCheck::seenInPlace; }
};

}  // namespace quenmar
