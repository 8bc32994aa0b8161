#pragma once

// The PDF reader lives in a module of its own, loaded when the first PDF is read: its library and the dozen
// it pulls in (fonts, colour profiles, images, certificates) would otherwise be mapped and relocated at every
// launch, for a feature most sessions never use.

#include <QString>

namespace quenmar::pdf {

enum class Outcome : int { read = 0, unreadable = 1, encrypted = 2, tooManyPages = 3 };

struct PageSink {
    // Asked before each page: true stops the reading there.
    bool (*stopped)(void* context);
    // Each page's text, in page order; pages without text are skipped.
    void (*page)(void* context, const QString& text);
    void* context;
};

// int quenmar_pdf_read(const QString& path, int maximumPages, const PageSink& sink): an `Outcome`.
using ReadFunction = int (*)(const QString& path, int maximumPages, const PageSink& sink);
inline constexpr char readFunctionName[] = "quenmar_pdf_read";
// The module's file, in the folder of the program's helpers.
inline constexpr char moduleFileName[] = "quenmar-pdf.so";

}  // namespace quenmar::pdf
