#pragma once

// Every click on a link in an answer goes through `AnswerLinks::open`. Web links open in the browser. A
// local file link is judged again at the click, against the document roots as they are now (they may
// have changed since the answer was rendered), and only the resolved path that judgement gives may open,
// and only when it is a plain document: an existing regular file without an execute bit, not a desktop
// entry, and of no type that runs (executables, shell scripts, desktop entries, DOS programs). Anything
// else opens nothing.

#include "app/knowledge/core/KnowledgeDocumentLinks.h"

#include <QUrl>

#include <functional>
#include <optional>

namespace quenmar::AnswerLinks {

// Opens a URL the way the desktop does; answers whether it did.
using Opener = std::function<bool(const QUrl&)>;

// What a click on `link` may open with these roots, or none.
std::optional<QUrl> target(const QUrl& link, const KnowledgeDocumentLinks::AppRoots& roots);

// Opens the target of `link` (roots from the installed AnswerLinkRoots). Answers whether something opened.
bool open(const QUrl& link);

// Tests put in an opener of their own; null puts back the desktop's.
void setOpener(Opener opener);

}  // namespace quenmar::AnswerLinks
