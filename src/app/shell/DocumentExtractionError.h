#pragma once

// Why no text could be taken from a document chosen for a summary.

#include <QString>

namespace quenmar {

class DocumentExtractionError {
public:
    enum class Case {
        unsupportedFormat,
        notAFile,
        // A pipe, socket or device: reading it could wait for ever.
        notARegularFile,
        fileTooLarge,
        unreadable,
        encryptedPDF,
        noReadableText,
        tooMuchText,
        tooManyPages,
        // The file system refused to say what the file is or to hand over its bytes; the message is its own.
        fileSystem,
        // The user cancelled while the document was read; nothing is shown.
        cancelled,
    };

    DocumentExtractionError(Case kind) : kind_(kind) {}
    static DocumentExtractionError fileSystem(QString message) {
        DocumentExtractionError error(Case::fileSystem);
        error.message_ = std::move(message);
        return error;
    }

    Case kind() const { return kind_; }
    QString message() const;

    bool operator==(const DocumentExtractionError&) const = default;

private:
    Case kind_;
    QString message_;
};

}  // namespace quenmar
