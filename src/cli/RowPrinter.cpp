#include "RowPrinter.h"

#include "results/ResultsModel.h"
#include "shares/ShareLink.h"

#include <QIODevice>
#include <QStringEncoder>
#include <QTextStream>

#include <algorithm>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sarnivo {

namespace {

// What a terminal may read as a command rather than a character.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool needsJsonEscape(QChar c)
{
    return c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('\\');
}

// The rows go out one field at a time into the stream's buffer: no row, and
// no field without anything to escape, is copied on the way.
void writeJsonString(QTextStream& out, const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), needsJsonEscape))
        out << '"' << text << '"';
    else
        out << JsonString(text);
}

bool needsFieldEscape(char16_t c)
{
    return isControl(c) || c == u'\\';
}

// Where the next character to escape stands in `field` from `from`, or its
// size. Titles are long and rarely hold one: eight characters are tried at
// a time.
qsizetype nextEscape(QStringView field, qsizetype from)
{
    const char16_t* data = field.utf16();
    const qsizetype size = field.size();
    qsizetype at = from;
#ifdef __SSE2__
    const __m128i belowSpace = _mm_set1_epi16(0x1f);
    const __m128i c1Start = _mm_set1_epi16(0x7f);
    const __m128i c1Span = _mm_set1_epi16(0x9f - 0x7f);
    const __m128i backslash = _mm_set1_epi16(u'\\');
    const __m128i zero = _mm_setzero_si128();
    for (; at + 8 <= size; at += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        // Unsigned: c <= 0x1f, and c - 0x7f <= 0x20 (wrapping below 0x7f).
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(c, belowSpace), zero);
        const __m128i c1 = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(c, c1Start), c1Span), zero);
        const __m128i slash = _mm_cmpeq_epi16(c, backslash);
        const unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, c1), slash)));
        if (mask)
            return at + std::countr_zero(mask) / 2;
    }
#endif
    while (at < size && !needsFieldEscape(data[at]))
        ++at;
    return at;
}

// UTF-8 bytes gathered in one large buffer and handed to the device a
// buffer at a time: a long list costs no stream call per field and no
// string per escaped field.
class ByteWriter
{
public:
    explicit ByteWriter(QIODevice* device) : m_device(device) { m_buffer.resize(kBufferSize); }

    bool ok() const { return m_ok; }

    void put(char c)
    {
        *room(1) = c;
        ++m_used;
    }

    void putNumber(qsizetype n)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + n % 10);
            n /= 10;
        } while (n > 0);
        char* at = room(count);
        while (count > 0)
            *at++ = digits[--count];
        m_used = at - m_buffer.data();
    }

    // The field escaped as EscapeField does it, then encoded.
    void putField(QStringView field)
    {
        qsizetype from = 0;
        while (from < field.size()) {
            const qsizetype to = nextEscape(field, from);
            if (to > from) {
                const QStringView run = field.sliced(from, to - from);
                char* end = m_encoder.appendToBuffer(room(3 * run.size()), run);
                m_used = end - m_buffer.data();
            }
            if (to < field.size())
                putEscape(field[to].unicode());
            from = to + 1;
        }
    }

    // Hands over what is left; false when the device took less than all.
    bool flush()
    {
        if (m_ok && m_used > 0)
            m_ok = m_device->write(m_buffer.constData(), m_used) == m_used;
        m_used = 0;
        return m_ok;
    }

private:
    static constexpr qsizetype kBufferSize = 256 * 1024;

    char* room(qsizetype bytes)
    {
        if (m_used + bytes > m_buffer.size()) {
            flush();
            if (bytes > m_buffer.size())
                m_buffer.resize(bytes);
        }
        return m_buffer.data() + m_used;
    }

    void putEscape(char16_t c)
    {
        static constexpr char kHex[] = "0123456789abcdef";
        char* at = room(4);
        *at++ = '\\';
        switch (c) {
        case u'\t':
            *at++ = 't';
            break;
        case u'\n':
            *at++ = 'n';
            break;
        case u'\r':
            *at++ = 'r';
            break;
        case u'\\':
            *at++ = '\\';
            break;
        default:
            *at++ = 'x';
            *at++ = kHex[(c >> 4) & 0xf];
            *at++ = kHex[c & 0xf];
        }
        m_used = at - m_buffer.data();
    }

    QIODevice* m_device;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    bool m_ok = true;
    // Stateless: every run ends at an ASCII character or the field's end,
    // so no character spans two runs.
    QStringEncoder m_encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

// Whether the rows may go to the stream's device as bytes: what the stream
// would write there is UTF-8 without a byte order mark.
bool writesUtf8ToDevice(const QTextStream& out)
{
    return out.device() && out.encoding() == QStringConverter::Utf8 && !out.generateByteOrderMark()
           && out.status() == QTextStream::Ok;
}

void writeTextRow(ByteWriter& writer, qsizetype i, const SearchResult& row, const QString* share)
{
    if (!row.link.isEmpty())
        writer.putNumber(i + 1);
    writer.put('\t');
    writer.putField(row.title);
    writer.put('\t');
    writer.putField(row.link);
    if (share) {
        writer.put('\t');
        writer.putField(*share);
    }
    writer.put('\n');
}

void writeTextRow(QTextStream& out, qsizetype i, const SearchResult& row, const QString* share)
{
    if (!row.link.isEmpty())
        out << i + 1;
    out << '\t' << EscapeField(row.title) << '\t' << EscapeField(row.link);
    if (share)
        out << '\t' << EscapeField(*share);
    out << '\n';
}

// `shareOf(i)` gives row i's share state word when the rows carry one.
template <typename ShareOf>
void printText(QTextStream& out, const SearchResults& rows, bool shares, ShareOf shareOf)
{
    TextRowWriter writer(out);
    for (qsizetype i = 0; i < rows.size() && writer.ok(); ++i) {
        const QString share = shares ? shareOf(i) : QString();
        writer.write(i, rows.at(i), shares ? &share : nullptr);
    }
    writer.finish();
}

template <typename Rows, typename ShareOf>
void printJson(QTextStream& out, const Rows& rows, const PrintOptions& options, ShareOf shareOf)
{
    // Written by hand so the keys keep the documented order.
    out << "{\"count\": " << rows.size() << ", \"rows\": [";
    for (qsizetype i = 0; i < rows.size() && out.status() == QTextStream::Ok; ++i) {
        const auto& row = rows.at(i);
        if (i > 0)
            out << ", ";
        out << "{\"row\": " << i + 1 << ", \"number\": \"";
        if (!row.link.isEmpty())
            out << i + 1;
        out << "\", \"title\": ";
        writeJsonString(out, row.title);
        out << ", \"link\": ";
        writeJsonString(out, row.link);
        out << ", \"target\": ";
        writeJsonString(out, row.target);
        out << ", \"size\": ";
        writeJsonString(out, row.size);
        out << ", \"date\": ";
        writeJsonString(out, row.date);
        if (options.shares) {
            out << ", \"share\": ";
            writeJsonString(out, shareOf(i));
            out << ", \"disk\": ";
            writeJsonString(out,
                            row.link.isEmpty() ? QString() : ShareDiskWordOf(row.openAddress()));
        }
        out << '}';
    }
    const double elapsedSeconds = options.elapsedSeconds;
    const bool parsed = elapsedSeconds >= 0;
    out << "], \"found\": " << JsonString(FoundCountText(rows.size()))
        << ", \"elapsed\": " << JsonString(parsed ? ElapsedText(elapsedSeconds) : QString())
        << ", \"found_count\": " << rows.size()
        << ", \"elapsed_ms\": " << QString::number(parsed ? elapsedSeconds * 1000.0 : 0.0, 'f', 3);
    if (!options.engine.isEmpty())
        out << ", \"engine\": " << JsonString(options.engine);
    out << "}\n";
}

template <typename ShareOf>
void print(QTextStream& out, const SearchResults& rows, const PrintOptions& options,
           ShareOf shareOf)
{
    if (options.format == RowFormat::Json)
        printJson(out, rows, options, shareOf);
    else
        printText(out, rows, options.shares, shareOf);
}

} // namespace

struct TextRowWriter::Bytes
{
    explicit Bytes(QIODevice* device) : writer(device) {}
    ByteWriter writer;
};

TextRowWriter::TextRowWriter(QTextStream& out) : m_out(out)
{
    if (writesUtf8ToDevice(out)) {
        out.flush();
        m_bytes = std::make_unique<Bytes>(out.device());
    }
}

TextRowWriter::~TextRowWriter()
{
    finish();
}

bool TextRowWriter::ok() const
{
    return m_bytes ? m_bytes->writer.ok() : m_out.status() == QTextStream::Ok;
}

void TextRowWriter::write(qsizetype index, const SearchResult& row, const QString* share)
{
    if (m_bytes)
        writeTextRow(m_bytes->writer, index, row, share);
    else
        writeTextRow(m_out, index, row, share);
}

void TextRowWriter::finish()
{
    // The stream reports a failure, as for its own writes.
    if (m_bytes && !m_bytes->writer.flush())
        m_out.setStatus(QTextStream::WriteFailed);
    m_bytes.reset();
}

QString EscapeField(const QString& field)
{
    // Nearly every field has nothing to escape and is handed back as it is,
    // without a copy.
    qsizetype first = 0;
    while (first < field.size() && !isControl(field.at(first).unicode())
           && field.at(first) != QLatin1Char('\\'))
        ++first;
    if (first == field.size())
        return field;

    QString escaped;
    escaped.reserve(field.size() + 8);
    escaped.append(QStringView(field).first(first));
    for (qsizetype i = first; i < field.size(); ++i) {
        const char16_t c = field.at(i).unicode();
        switch (c) {
        case u'\t':
            escaped += QLatin1String("\\t");
            break;
        case u'\n':
            escaped += QLatin1String("\\n");
            break;
        case u'\r':
            escaped += QLatin1String("\\r");
            break;
        case u'\\':
            escaped += QLatin1String("\\\\");
            break;
        default:
            if (isControl(c))
                escaped += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
            else
                escaped += QChar(c);
        }
    }
    return escaped;
}

QString JsonString(const QString& text)
{
    QString json;
    json.reserve(text.size() + 2);
    json += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            json += QLatin1String("\\\"");
            break;
        case u'\\':
            json += QLatin1String("\\\\");
            break;
        case u'\b':
            json += QLatin1String("\\b");
            break;
        case u'\f':
            json += QLatin1String("\\f");
            break;
        case u'\n':
            json += QLatin1String("\\n");
            break;
        case u'\r':
            json += QLatin1String("\\r");
            break;
        case u'\t':
            json += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                json += c;
        }
    }
    json += QLatin1Char('"');
    return json;
}

void PrintRows(QTextStream& out, const SearchResults& results, const PrintOptions& options,
               const QStringList& shares)
{
    print(out, results, options, [&shares](qsizetype i) { return shares.value(i); });
}

void PrintRows(QTextStream& out, const SearchResults& results, double elapsedSeconds,
               RowFormat format)
{
    PrintOptions options;
    options.format = format;
    options.elapsedSeconds = elapsedSeconds;
    PrintRows(out, results, options);
}

} // namespace sarnivo
