#pragma once

// The reply to one model-list request as it arrives on a connection of its own (HTTP/1.1): its final
// status line and headers, and for a success its body. Interim answers (1xx) before the final one are read
// past. Whatever the server sends, what is held stays bounded: the head, interim answers included, and the
// body, unpacked when it came packed (gzip, deflate), each to ModelDiscoveryFetch::kLargestReply; past that
// the reply is too large.
//
//   ModelListReply reply;
//   if (reply.feed(bytes) == ModelListReply::Progress::headersDone && reply.status() == 200)
//       ... reply.readBody() ... reply.body()

#include "app/config/ModelDiscoveryFetch.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

namespace quenmar {

class ModelListReply {
public:
    // Where the reading stands after each step: wants more, has the final head (status and headers), has
    // the whole body, or cannot go on (`failure()` says why).
    enum class Progress { more, headersDone, bodyDone, failed };

    // Takes what arrived.
    Progress feed(const QByteArray& bytes);
    // The server closed the connection: a body read to the close is whole, anything else was cut short.
    Progress closed();
    // After headersDone: the body is wanted (a success), so go on reading it.
    Progress readBody();

    // The final status.
    int status() const { return status_; }
    // The value of the first header of that name (lower case); empty when there is none.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The values of every header of that name (lower case), in the order sent.
    QList<QByteArray> headers(const QByteArray& name) const;
    // After bodyDone: the body, unpacked.
    const QByteArray& body() const { return body_; }
    const ModelListFetchError& failure() const { return failure_; }

private:
    enum class Stage { statusLine, headers, waiting, body, done };
    enum class Framing { length, chunked, untilClosed };
    enum class ChunkPart { size, data, dataEnd, trailers };

    Progress fail(ModelDiscoveryError error);
    std::optional<QByteArray> headLine(bool& tooLarge);
    Progress advance();
    bool readStatusLine(const QByteArray& line);
    bool readHeaderLine(const QByteArray& line);
    bool chooseFraming();
    bool take(qsizetype count);
    Progress readBodyBytes();
    Progress readChunks();
    Progress finishBody();

    Stage stage_ = Stage::statusLine;
    QByteArray buffer_;
    qint64 headBytes_ = 0;
    int status_ = 0;
    QList<std::pair<QByteArray, QByteArray>> headers_;  // names in lower case, in the order sent
    bool framed_ = false;
    Framing framing_ = Framing::untilClosed;
    ChunkPart chunkPart_ = ChunkPart::size;
    qint64 remaining_ = 0;  // of the body's length, or of the chunk being read
    qint64 trailerBytes_ = 0;
    QByteArray body_;
    ModelListFetchError failure_;
};

}  // namespace quenmar
