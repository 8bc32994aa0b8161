#pragma once

// The document summary window as its controller drives it: one state pushed in at a time, and the buttons
// and the title-bar close handed back.

#include <QObject>
#include <QString>

#include <functional>

namespace quenmar {

struct DocumentSummaryViewState {
    QString title;
    QString status;
    bool statusIsFailure = false;  // the failure red; else the secondary text colour
    QString text;
    bool busy = false;  // the spinner turns
    bool copyEnabled = false;
    bool saveEnabled = false;
    QString closeTitle = QStringLiteral("Cancel");

    bool operator==(const DocumentSummaryViewState&) const = default;
};

class DocumentSummaryView {
public:
    virtual ~DocumentSummaryView() = default;

    // `scrollToTop` shows the text from its beginning.
    virtual void setState(const DocumentSummaryViewState& state, bool scrollToTop) = 0;
    // Brings the window on screen and to the front, recorded as shown: centred as it comes, where it stands
    // when it was shown already.
    virtual void present() = 0;
    // Takes the window off screen.
    virtual void orderOut() = 0;
    // Records the window as no longer shown.
    virtual void dismissed() = 0;
    // The window, for sheets on it.
    virtual QObject* window() = 0;

    // Installed by the controller.
    std::function<void()> onCopy;
    std::function<void()> onSave;
    std::function<void()> onCloseOrCancel;
    // The title bar's close (or the window manager's, Alt+F4): false keeps the window open.
    std::function<bool()> windowShouldClose;
    // The user closed the window from its title bar.
    std::function<void()> onWindowWillClose;
    // Escape that no control of the window took: true closes the window as the title bar does (the
    // controller says why when it stays).
    std::function<bool()> escapePressed;
};

}  // namespace quenmar
