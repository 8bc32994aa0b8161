/*
 * Streams one part of a ZIP archive to the caller's sink in pieces of at most 64 KiB, so that its
 * size does not decide how much memory is used here. Both handles are owned by smart pointers, so
 * each return closes whatever was opened.
 */
#include "app/shell/zip/ZipPartModule.h"

#include <zip.h>

#include <memory>
#include <type_traits>

namespace {

struct ArchiveCloser {
    // Closes without writing anything back, as suits an archive opened read-only.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

}  // namespace

extern "C" Q_DECL_EXPORT int quenmar_zip_read_part(const char* archivePath, const char* partName,
                                                   const quenmar::zippart::ChunkSink& sink) {
    using quenmar::zippart::Outcome;
    int openError = 0;
    const std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(archivePath, ZIP_RDONLY, &openError));
    if (!archive) return int(Outcome::unreadable);
    // Declared after the archive, so destroyed before it: the entry is closed while its archive is
    // still open.
    const std::unique_ptr<zip_file_t, EntryCloser> part(zip_fopen(archive.get(), partName, 0));
    if (!part) return int(Outcome::unreadable);
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t count = zip_fread(part.get(), buffer, sizeof buffer);
        // Earlier pieces may already have reached the sink by now.
        if (count < 0) return int(Outcome::unreadable);
        if (count == 0) return int(Outcome::read);
        if (!sink.chunk(sink.context, buffer, qint64(count))) return int(Outcome::read);
    }
}

// The function's type is the one the program calls through.
static_assert(std::is_same_v<decltype(&quenmar_zip_read_part), quenmar::zippart::ReadFunction>);
