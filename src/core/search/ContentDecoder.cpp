#include "ContentDecoder.h"

#include <QList>

#include <zlib.h>

namespace sarnivo {

namespace {

// More stacked codings than this are no page of a real server.
constexpr std::size_t kMaxCodings = 4;
constexpr qsizetype kPieceBytes = 64 * 1024;

enum class Coding { Gzip, Deflate };

} // namespace

struct ContentDecoder::Layer
{
    explicit Layer(Coding c) : coding(c) {}
    ~Layer()
    {
        if (initialised)
            inflateEnd(&stream);
    }

    Coding coding;
    z_stream stream{};
    bool initialised = false;
    bool inStream = false;   // between a stream's first byte and its end
    bool ignoreRest = false; // what follows the last gzip member is not a member
    int streamsDone = 0;
    QByteArray head; // deflate: the first bytes, until they tell zlib from raw
};

ContentDecoder::ContentDecoder(QByteArrayView contentEncoding)
{
    const QList<QByteArray> names = contentEncoding.toByteArray().split(',');
    std::vector<Coding> codings;
    for (const QByteArray& rawName : names) {
        const QByteArray name = rawName.trimmed().toLower();
        if (name.isEmpty() || name == "identity")
            continue;
        if (name == "gzip" || name == "x-gzip")
            codings.push_back(Coding::Gzip);
        else if (name == "deflate")
            codings.push_back(Coding::Deflate);
        else
            m_supported = false;
    }
    if (codings.size() > kMaxCodings)
        m_supported = false;
    if (!m_supported)
        return;
    // Listed in the order they were applied; undone the other way round.
    for (auto it = codings.rbegin(); it != codings.rend(); ++it)
        m_layers.push_back(std::make_unique<Layer>(*it));
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::complete() const
{
    if (m_damaged || !m_supported)
        return false;
    // At least one whole stream each, and none begun after it left open.
    for (const auto& layer : m_layers) {
        if (layer->streamsDone == 0 || layer->inStream)
            return false;
    }
    return true;
}

bool ContentDecoder::feed(QByteArrayView coded, QByteArray& out, qsizetype maxOut)
{
    if (!m_supported || m_damaged)
        return false;
    if (m_layers.empty()) {
        out += coded.first(qMin(coded.size(), qMax<qsizetype>(0, maxOut + 1 - out.size())));
        return true;
    }
    if (!run(0, coded, out, maxOut))
        m_damaged = true;
    return !m_damaged;
}

bool ContentDecoder::run(std::size_t index, QByteArrayView coded, QByteArray& out, qsizetype maxOut)
{
    Layer& layer = *m_layers[index];
    const bool last = index + 1 == m_layers.size();
    if (!layer.initialised) {
        int windowBits = 15 + 16; // gzip wrapper
        if (layer.coding == Coding::Deflate) {
            // "deflate" is meant to be the zlib format, but some servers
            // send the bare stream; the first two bytes tell which.
            layer.head += coded;
            if (layer.head.size() < 2)
                return true;
            const quint8 cmf = quint8(layer.head.at(0));
            const quint8 flg = quint8(layer.head.at(1));
            const bool zlibHeader =
                (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (unsigned(cmf) * 256 + flg) % 31 == 0;
            windowBits = zlibHeader ? 15 : -15;
        }
        if (inflateInit2(&layer.stream, windowBits) != Z_OK)
            return false;
        layer.initialised = true;
        if (layer.coding == Coding::Deflate) {
            const QByteArray head = std::move(layer.head);
            layer.head.clear();
            return run(index, head, out, maxOut);
        }
    }

    QByteArray piece(kPieceBytes, Qt::Uninitialized);
    while (!coded.isEmpty() && !layer.ignoreRest) {
        if (out.size() > maxOut)
            return true; // the caller ends the load at its limit
        // Bytes after the one deflate stream mean nothing.
        if (layer.coding == Coding::Deflate && layer.streamsDone > 0)
            return true;
        const bool newStream = !layer.inStream;
        layer.inStream = true;
        layer.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data()));
        layer.stream.avail_in = uInt(qMin<qsizetype>(coded.size(), 1 << 30));
        layer.stream.next_out = reinterpret_cast<Bytef*>(piece.data());
        layer.stream.avail_out = uInt(piece.size());
        const int status = inflate(&layer.stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            // Padding after a whole gzip body, as some servers send, is no
            // damage; a damaged first member is.
            if (newStream && layer.streamsDone > 0) {
                layer.inStream = false;
                layer.ignoreRest = true;
                return true;
            }
            return false;
        }
        const qsizetype used = coded.size() - qsizetype(layer.stream.avail_in);
        const qsizetype produced = piece.size() - qsizetype(layer.stream.avail_out);
        coded = coded.sliced(used);
        if (produced > 0) {
            const QByteArrayView decoded(piece.constData(), produced);
            if (last) {
                out += decoded.first(qMin(produced, qMax<qsizetype>(0, maxOut + 1 - out.size())));
            } else if (!run(index + 1, decoded, out, maxOut)) {
                return false;
            }
        }
        if (status == Z_STREAM_END) {
            layer.inStream = false;
            ++layer.streamsDone;
            // gzip allows members one after the other; each is decoded.
            if (layer.coding == Coding::Gzip && inflateReset(&layer.stream) != Z_OK)
                return false;
        } else if (used == 0 && produced == 0) {
            return false; // no progress with input and room: damaged
        }
    }
    return true;
}

} // namespace sarnivo
