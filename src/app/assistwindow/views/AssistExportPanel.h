#pragma once

// The save panel of a transcript export: a window-modal file dialog on the conversation's window, with
// the suggested name, one file type, and the message under the file list when there is one. The chosen
// path reaches `done` on the main thread; a cancel gives none.

#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QObject;

namespace quenmar {

namespace AssistExportPanel {

struct Request {
    QString suggestedName;
    QString filter;
    std::optional<QString> message;
};

// Opens the panel and returns it (it deletes itself once it is done); none without a window.
QFileDialog* run(QObject* window, const Request& request,
                 std::function<void(std::optional<QString> path)> done);

}  // namespace AssistExportPanel

}  // namespace quenmar
