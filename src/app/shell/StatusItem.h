#pragma once

// The tray icon with the status menu, as the delegate drives it. The view builds the menu once with the
// actions it is given; afterwards only these change.

#include "app/conversations/core/AssistTask.h"

#include <QString>

#include <functional>

namespace quenmar {

struct StatusMenuActions {
    std::function<void()> showRewritePanel;
    std::function<void()> summarizeDocument;
    std::function<void(AssistTask)> runAssistTask;
    std::function<void()> openDownloadPage;
    std::function<void()> showAbout;
    std::function<void()> showSettings;
    std::function<void()> showExtensions;
    std::function<void()> installCommandLineTool;
    std::function<void()> quit;
};

class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual void setToolTip(const QString& text) = 0;
    // The glyph dims while busy.
    virtual void setBusy(bool busy) = 0;
    virtual void setExtensionsVisible(bool visible) = 0;
    // The item announcing a newer release; hidden until the update check gives it a title.
    virtual void setUpdateItem(const QString& title, bool visible) = 0;
    // Shows the status menu at the pointer (the way in when no tray host shows the icon).
    virtual void popUp() = 0;
};

}  // namespace quenmar
