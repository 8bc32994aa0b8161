#include "app/shell/pdf/PdfTextModule.h"

#include <poppler-qt6.h>

#include <QRectF>

#include <memory>
#include <type_traits>

extern "C" Q_DECL_EXPORT int quenmar_pdf_read(const QString& path, int maximumPages,
                                              const quenmar::pdf::PageSink& sink) {
    using quenmar::pdf::Outcome;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document) return int(Outcome::unreadable);
    if (document->isLocked()) return int(Outcome::encrypted);
    // Reading a page costs about the same with or without text on it, so a file of countless empty pages
    // (the size limit admits hundreds of thousands) is refused by its count rather than read for minutes.
    if (document->numPages() > maximumPages) return int(Outcome::tooManyPages);
    // Page by page, so a long document stops at the page that passes the limit or at a Cancel.
    for (int i = 0; i < document->numPages() && !sink.stopped(sink.context); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page) continue;
        const QString text = page->text(QRectF());
        if (!text.isEmpty()) sink.page(sink.context, text);
    }
    return int(Outcome::read);
}

// The function's type is the one the program calls through.
static_assert(std::is_same_v<decltype(&quenmar_pdf_read), quenmar::pdf::ReadFunction>);
