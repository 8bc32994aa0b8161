#pragma once

// Where a write into another program's text landed, told by the text that stood right before and right after
// the selection: the person's own text, which the write does not touch. The program's text may change
// elsewhere while it is written (a live document, a chat box, a log), which moves offsets and its length, so
// the place is found by these anchors near where it is expected, never by the change in the text's length.
//
// Internal to the AT-SPI backend: include only from platform/linux.

#include <QString>
#include <QStringView>

#include <optional>

namespace quenmar::platform {

struct TextAnchors {
    QString before;  // the text that ended where the selection began
    QString after;   // the text that began where the selection ended
    // `before` reaches back to the start of the text, and `after` to its end: the text's edge is then
    // part of the anchor.
    bool beforeAtStart = false;
    bool afterAtEnd = false;
};

// A part of a window read from the program's text, in UTF-16 units of the window.
struct WindowSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const WindowSpan&, const WindowSpan&) = default;
};

// The span of `window` that holds `written` (as written, or in the line-break form the program stores)
// right between the anchors, the one nearest `expected`; nothing when no such span stands there.
// `windowAtStart` says the window begins at the start of the text.
std::optional<WindowSpan> findWritten(QStringView window, bool windowAtStart, qsizetype expected,
                                      const TextAnchors& anchors, QStringView written);

// Whatever stands right between the anchors, at most `longest` units long, nearest `expected`: what took the
// selection's place. Nothing when the anchors cannot prove where it ends (the text after the selection was
// its end, and something follows the place now).
std::optional<WindowSpan> findBetweenAnchors(QStringView window, bool windowAtStart, qsizetype expected,
                                             const TextAnchors& anchors, qsizetype longest);

}  // namespace quenmar::platform
