#pragma once

// Reading a part of a ZIP archive (a Word document's body) lives in a module of its own, loaded when the
// first such document is read: the archive library pulls in a cryptography library with nearly as many
// relocations as the widget toolkit, which would otherwise be mapped and relocated at every launch.

#include <QtGlobal>

namespace quenmar::zippart {

enum class Outcome : int { read = 0, unreadable = 1 };

struct ChunkSink {
    // Each inflated piece of the part, in order: false stops the reading there (the outcome is still `read`).
    bool (*chunk)(void* context, const char* data, qint64 size);
    void* context;
};

// int quenmar_zip_read_part(const char* archivePath, const char* partName, const ChunkSink& sink): an
// `Outcome`; `unreadable` for no archive, no such part or a broken stream.
using ReadFunction = int (*)(const char* archivePath, const char* partName, const ChunkSink& sink);
inline constexpr char readFunctionName[] = "quenmar_zip_read_part";
// The module's file, in the folder of the program's helpers.
inline constexpr char moduleFileName[] = "quenmar-zip.so";

}  // namespace quenmar::zippart
