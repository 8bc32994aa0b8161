#include "app/config/modellist/ModelListReply.h"

#include <zlib.h>

#include <algorithm>

namespace quenmar {
namespace {

using ModelDiscoveryFetch::kLargestReply;

// A chunk-size line is a number and maybe an extension: a longer one is no chunked body.
constexpr qsizetype kLongestChunkLine = 1024;

// How a body was sent packed (Content-Encoding), when it was.
enum class Packing { none, zlib, unknown };

Packing packingOf(const QByteArray& contentEncoding) {
    const QByteArray coding = contentEncoding.trimmed().toLower();
    if (coding.isEmpty() || coding == "identity") return Packing::none;
    if (coding == "gzip" || coding == "x-gzip" || coding == "deflate") return Packing::zlib;
    return Packing::unknown;
}

// A body sent packed with gzip or deflate, unpacked: none when it does not unpack, and `tooLarge` once it
// unpacks past a model list (a small reply can unpack to gigabytes, so it is never unpacked further).
std::optional<QByteArray> unpacked(const QByteArray& packed, bool& tooLarge) {
    z_stream stream{};
    // 32: gzip or zlib, as the data's own header says.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    QByteArray out;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    int status = Z_OK;
    while (status == Z_OK && !tooLarge) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
        tooLarge = out.size() > kLargestReply;
    }
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (tooLarge || !whole) return std::nullopt;
    return out;
}

}  // namespace

ModelListReply::Progress ModelListReply::feed(const QByteArray& bytes) {
    buffer_ += bytes;
    return advance();
}

ModelListReply::Progress ModelListReply::closed() {
    if (stage_ == Stage::body && framing_ == Framing::untilClosed) return finishBody();
    failure_ = ModelListFetchError{std::nullopt, ModelDiscoveryFetch::kClosedEarly};
    return Progress::failed;
}

ModelListReply::Progress ModelListReply::readBody() {
    stage_ = Stage::body;
    return advance();
}

QByteArray ModelListReply::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers_) {
        if (key == name) return value;
    }
    return {};
}

QList<QByteArray> ModelListReply::headers(const QByteArray& name) const {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers_) {
        if (key == name) values.append(value);
    }
    return values;
}

bool ModelListReply::hasHeader(const QByteArray& name) const {
    return std::any_of(headers_.cbegin(), headers_.cend(),
                       [&name](const auto& header) { return header.first == name; });
}

ModelListReply::Progress ModelListReply::fail(ModelDiscoveryError error) {
    failure_ = ModelListFetchError{error, {}};
    stage_ = Stage::done;
    return Progress::failed;
}

// One line of the head, without its line end; none while it is still coming. The head, interim answers
// included, is held to what a model list may take: past that the reply is too large.
std::optional<QByteArray> ModelListReply::headLine(bool& tooLarge) {
    const qsizetype end = buffer_.indexOf('\n');
    if (end < 0) {
        tooLarge = headBytes_ + buffer_.size() > kLargestReply;
        return std::nullopt;
    }
    headBytes_ += end + 1;
    tooLarge = headBytes_ > kLargestReply;
    QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 1);
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

ModelListReply::Progress ModelListReply::advance() {
    while (stage_ == Stage::statusLine || stage_ == Stage::headers) {
        bool tooLarge = false;
        const std::optional<QByteArray> line = headLine(tooLarge);
        if (tooLarge) return fail(ModelDiscoveryError::tooLarge());
        if (!line) return Progress::more;
        if (stage_ == Stage::statusLine) {
            if (!readStatusLine(*line)) return fail(ModelDiscoveryError::invalidResponse());
            stage_ = Stage::headers;
        } else if (!line->isEmpty()) {
            if (!readHeaderLine(*line)) return fail(ModelDiscoveryError::invalidResponse());
        } else if (status_ >= 100 && status_ <= 199 && status_ != 101) {
            // An interim answer (102 Processing, 103 Early Hints, ...): the final one follows.
            headers_.clear();
            stage_ = Stage::statusLine;
        } else {
            stage_ = Stage::waiting;
            return Progress::headersDone;
        }
    }
    if (stage_ != Stage::body) return Progress::more;
    if (!framed_) {
        if (!chooseFraming()) return fail(ModelDiscoveryError::invalidResponse());
        framed_ = true;
    }
    return readBodyBytes();
}

// "HTTP/1.1 200 OK"; the reason may be empty or missing.
bool ModelListReply::readStatusLine(const QByteArray& line) {
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ') return false;
    const QByteArray code = line.mid(9, 3);
    if (!std::all_of(code.cbegin(), code.cend(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    if (line.size() > 12 && line.at(12) != ' ') return false;
    status_ = code.toInt();
    return status_ >= 100;
}

// "Name: value"; a line folded onto the one before, or a name with blanks, is no header of ours.
bool ModelListReply::readHeaderLine(const QByteArray& line) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return false;
    const QByteArray name = line.left(colon);
    if (std::any_of(name.cbegin(), name.cend(), [](char c) { return c == ' ' || c == '\t'; })) return false;
    headers_.append({name.toLower(), line.mid(colon + 1).trimmed()});
    return true;
}

bool ModelListReply::chooseFraming() {
    if (hasHeader("transfer-encoding")) {
        if (header("transfer-encoding").trimmed().toLower() != "chunked") return false;
        framing_ = Framing::chunked;
    } else if (hasHeader("content-length")) {
        bool number = false;
        const QByteArray text = header("content-length").trimmed();
        remaining_ = text.toLongLong(&number);
        if (!number || remaining_ < 0 || text.startsWith('+')) return false;
        framing_ = Framing::length;
    } else {
        framing_ = Framing::untilClosed;
    }
    return true;
}

// Takes `count` bytes of the buffer into the body; false once the body outgrows a model list.
bool ModelListReply::take(qsizetype count) {
    body_ += buffer_.left(count);
    buffer_.remove(0, count);
    return body_.size() <= kLargestReply;
}

ModelListReply::Progress ModelListReply::readBodyBytes() {
    switch (framing_) {
        case Framing::length: {
            if (remaining_ > kLargestReply) return fail(ModelDiscoveryError::tooLarge());
            const qsizetype count = qsizetype(std::min<qint64>(remaining_, buffer_.size()));
            take(count);
            remaining_ -= count;
            buffer_.clear();  // anything past the length is no part of this reply
            return remaining_ == 0 ? finishBody() : Progress::more;
        }
        case Framing::untilClosed:
            if (!take(buffer_.size())) return fail(ModelDiscoveryError::tooLarge());
            return Progress::more;
        case Framing::chunked:
            return readChunks();
    }
    return Progress::more;
}

ModelListReply::Progress ModelListReply::readChunks() {
    for (;;) {
        if (chunkPart_ == ChunkPart::data) {
            const qsizetype count = qsizetype(std::min<qint64>(remaining_, buffer_.size()));
            if (!take(count)) return fail(ModelDiscoveryError::tooLarge());
            remaining_ -= count;
            if (remaining_ > 0) return Progress::more;
            chunkPart_ = ChunkPart::dataEnd;
            continue;
        }
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0) {
            if (buffer_.size() > kLongestChunkLine) return fail(ModelDiscoveryError::invalidResponse());
            return Progress::more;
        }
        QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        if (line.endsWith('\r')) line.chop(1);
        if (chunkPart_ == ChunkPart::dataEnd) {
            if (!line.isEmpty()) return fail(ModelDiscoveryError::invalidResponse());
            chunkPart_ = ChunkPart::size;
        } else if (chunkPart_ == ChunkPart::trailers) {
            trailerBytes_ += end + 1;
            if (trailerBytes_ > kLongestChunkLine * 64) return fail(ModelDiscoveryError::invalidResponse());
            if (line.isEmpty()) return finishBody();
        } else {
            const qsizetype extension = line.indexOf(';');
            const QByteArray size = (extension < 0 ? line : line.left(extension)).trimmed();
            bool number = false;
            remaining_ = size.toLongLong(&number, 16);
            if (!number || size.isEmpty() || size.size() > 15 || size.startsWith('+') || remaining_ < 0)
                return fail(ModelDiscoveryError::invalidResponse());
            if (remaining_ > kLargestReply) return fail(ModelDiscoveryError::tooLarge());
            chunkPart_ = remaining_ == 0 ? ChunkPart::trailers : ChunkPart::data;
        }
    }
}

ModelListReply::Progress ModelListReply::finishBody() {
    stage_ = Stage::done;
    switch (packingOf(header("content-encoding"))) {
        case Packing::none:
            return Progress::bodyDone;
        case Packing::unknown:
            return fail(ModelDiscoveryError::invalidResponse());
        case Packing::zlib: {
            bool tooLarge = false;
            std::optional<QByteArray> plain = unpacked(body_, tooLarge);
            if (tooLarge) return fail(ModelDiscoveryError::tooLarge());
            if (!plain) return fail(ModelDiscoveryError::invalidResponse());
            body_ = std::move(*plain);
            return Progress::bodyDone;
        }
    }
    return Progress::bodyDone;
}

}  // namespace quenmar
