#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <vector>

namespace sarnivo {

// Undoes the content codings of a body as its bytes arrive, so that the
// decoded size can be held to a limit and a coded stream that stops before
// its end is known for what it is. Knows gzip (x-gzip) and deflate, each
// once or stacked; identity means none.
class ContentDecoder
{
public:
    // `contentEncoding` is the Content-Encoding header as sent, empty for none.
    explicit ContentDecoder(QByteArrayView contentEncoding);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // False when the header names a coding that cannot be undone.
    bool supported() const { return m_supported; }
    // Decodes `coded` and appends the result to `out`, stopping once `out`
    // holds more than `maxOut` bytes. False when the data is damaged.
    bool feed(QByteArrayView coded, QByteArray& out, qsizetype maxOut);
    // True when every coded stream came to its end; always with no coding.
    bool complete() const;

private:
    struct Layer;
    bool run(std::size_t layer, QByteArrayView coded, QByteArray& out, qsizetype maxOut);

    std::vector<std::unique_ptr<Layer>> m_layers; // the coding applied last comes first
    bool m_supported = true;
    bool m_damaged = false;
};

} // namespace sarnivo
