#pragma once

// Every click on a link in an answer goes through `AnswerLinks::open`. Web links open in the browser. A
// local file link is judged again at the click, against the document roots as they are now (they may
// have changed since the answer was rendered), and only the resolved path that judgement gives may open,
// and only when it is a document: a regular file without an execute bit whose type is on a short list of
// documents (text and source code, PDF, office documents, images). Anything else (archives, installers,
// programs, web pages, folders, pipes) opens nothing, whatever the desktop would open it with; the
// renderers ask the same rule, so such a file is not drawn as a link either.

#include "app/knowledge/core/KnowledgeDocumentLinks.h"

#include <QUrl>

#include <functional>
#include <optional>

namespace quenmar::AnswerLinks {

// Opens a URL the way the desktop does; answers whether it did.
using Opener = std::function<bool(const QUrl&)>;

// Whether the file at a resolved path is a document a link may open (see above).
bool isOpenableDocument(const QString& resolvedPath);

// The resolved path a local file link may open, judged on the link text as written against roots resolved
// once for the whole answer; none when the link is refused. What renderers ask before drawing a link.
std::optional<QString> openableFile(const QString& link, const KnowledgeDocumentLinks::ResolvedRoots& roots);

// What a click on `link` may open with these roots, or none.
std::optional<QUrl> target(const QUrl& link, const KnowledgeDocumentLinks::AppRoots& roots);

// Opens the target of `link` (roots from the installed AnswerLinkRoots). Answers whether something opened.
bool open(const QUrl& link);

// Tests put in an opener of their own; null puts back the desktop's.
void setOpener(Opener opener);

}  // namespace quenmar::AnswerLinks
