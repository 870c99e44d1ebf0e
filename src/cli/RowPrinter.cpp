#include "RowPrinter.h"

#include "JsonText.h"

#include "results/ResultsExport.h"
#include "results/ResultsModel.h"
#include "shares/ShareLink.h"
#include "shares/ShareState.h"

#include <QIODevice>
#include <QJsonArray>
#include <QStringEncoder>
#include <QTextStream>

#include <algorithm>
#include <bit>
#include <cmath>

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

// The output of the rows, gathered in one large buffer and handed on a
// buffer at a time: a long list costs no stream call per field and no
// string per escaped field. Its bytes go straight to the stream's device
// when the stream would write UTF-8 there anyway; otherwise (a stream on a
// string, say) into the stream as text. Every piece put in is whole UTF-8,
// so a buffer never ends inside a character. As a device, it takes the CSV
// writer's lines.
class OutputBuffer final : public QIODevice
{
public:
    explicit OutputBuffer(QTextStream& out) : m_out(out)
    {
        m_out.flush();
        if (m_out.device() && m_out.encoding() == QStringConverter::Utf8
            && !m_out.generateByteOrderMark())
            m_device = m_out.device();
        m_ok = m_out.status() == QTextStream::Ok;
        m_buffer.resize(kBufferSize);
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }

    bool ok() const { return m_ok; }

    void put(char c)
    {
        *room(1) = c;
        ++m_used;
    }

    void putBytes(QByteArrayView bytes)
    {
        char* at = room(bytes.size());
        std::copy(bytes.begin(), bytes.end(), at);
        m_used += bytes.size();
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

    // Hands over what is gathered; false once anything was not taken. A
    // failure shows in the stream's status, as for its own writes.
    bool handOver()
    {
        if (m_ok && m_used > 0) {
            if (m_device) {
                m_ok = m_device->write(m_buffer.constData(), m_used) == m_used;
            } else {
                m_out << QString::fromUtf8(m_buffer.constData(), m_used);
                m_ok = m_out.status() == QTextStream::Ok;
            }
            if (!m_ok)
                m_out.setStatus(QTextStream::WriteFailed);
        }
        m_used = 0;
        return m_ok;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        if (!m_ok)
            return -1;
        putBytes(QByteArrayView(data, qsizetype(size)));
        return size;
    }

private:
    static constexpr qsizetype kBufferSize = 256 * 1024;

    char* room(qsizetype bytes)
    {
        if (m_used + bytes > m_buffer.size()) {
            handOver();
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

    QTextStream& m_out;
    QIODevice* m_device = nullptr;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    bool m_ok = true;
    // Stateless: every run ends at an ASCII character or the field's end,
    // so no character spans two runs.
    QStringEncoder m_encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

// The field with the controls a terminal could take as commands written as
// EscapeField writes them; tab and line feed, which CSV holds in a quoted
// field, stay.
QString forTerminal(const QString& field)
{
    const auto drives = [](QChar c) {
        return isControl(c.unicode()) && c != QLatin1Char('\t') && c != QLatin1Char('\n');
    };
    if (std::none_of(field.cbegin(), field.cend(), drives))
        return field;
    QString shown;
    for (const QChar c : field)
        shown += drives(c) ? EscapeField(QString(c)) : QString(c);
    return shown;
}

// The caption the window's state column shows for a share state word.
QString shareCaption(const QString& word)
{
    for (const ShareState state : {ShareState::Valid, ShareState::NeedsCode, ShareState::Dead,
                                   ShareState::Unknown, ShareState::Checking}) {
        if (ShareStateWord(state) == word)
            return ShareStateCaption(state);
    }
    return QString();
}

QByteArray jsonKey(const char* key)
{
    return JsonBytes(QJsonValue(QLatin1String(key)));
}

} // namespace

class RowWriter::Output
{
public:
    Output(QTextStream& out, const PrintOptions& options)
        : buffer(out), options(options), elapsedSeconds(options.elapsedSeconds)
    {
        switch (options.format) {
        case RowFormat::Text:
            break;
        case RowFormat::Json:
            buffer.put('{');
            buffer.putBytes(jsonKey("rows"));
            buffer.putBytes(": [");
            break;
        case RowFormat::Csv:
            // For the programs that read a pipe: no byte order mark, which
            // they would take for part of the first column's name, and no
            // formula guard, which would change the text they read.
            csv = std::make_unique<CsvRowWriter>(&buffer, CsvOptions{false, false});
            break;
        }
    }

    void write(qsizetype index, const SearchResult& row, const QString* share)
    {
        const QString number = row.link.isEmpty() ? QString() : QString::number(index + 1);
        switch (options.format) {
        case RowFormat::Text:
            if (!row.link.isEmpty())
                buffer.putNumber(index + 1);
            buffer.put('\t');
            buffer.putField(row.title);
            buffer.put('\t');
            buffer.putField(row.link);
            if (share) {
                buffer.put('\t');
                buffer.putField(*share);
            }
            buffer.put('\n');
            break;
        case RowFormat::Json: {
            QJsonArray values{index + 1,  number,   row.title, row.link,
                              row.target, row.size, row.date};
            if (share) {
                values.append(*share);
                values.append(row.link.isEmpty() ? QString() : ShareDiskWordOf(row.openAddress()));
            }
            buffer.putBytes(written > 0 ? ",\n" : "\n");
            buffer.putBytes(share ? jsonShareRow(values) : jsonRow(values));
            break;
        }
        case RowFormat::Csv: {
            ExportRow exported{number, row, share ? shareCaption(*share) : QString()};
            if (options.terminal) {
                SearchResult& r = exported.result;
                for (QString* field : {&r.title, &r.link, &r.target, &r.size, &r.date})
                    *field = forTerminal(*field);
            }
            csv->write(exported);
            break;
        }
        }
        ++written;
    }

    void finish()
    {
        if (finished)
            return;
        finished = true;
        if (options.format == RowFormat::Json) {
            const bool parsed = elapsedSeconds >= 0;
            buffer.putBytes(written > 0 ? "\n]" : "]");
            buffer.putBytes(", ");
            member("count", written);
            buffer.putBytes(", ");
            member("found", FoundCountText(written));
            buffer.putBytes(", ");
            member("elapsed", parsed ? ElapsedText(elapsedSeconds) : QString());
            buffer.putBytes(", ");
            member("found_count", written);
            buffer.putBytes(", ");
            // Milliseconds to the microsecond.
            member("elapsed_ms", parsed ? std::round(elapsedSeconds * 1e6) / 1e3 : 0.0);
            if (!options.engine.isEmpty()) {
                buffer.putBytes(", ");
                member("engine", options.engine);
            }
            buffer.putBytes("}\n");
        }
        buffer.handOver();
    }

    void member(const char* key, const QJsonValue& value)
    {
        buffer.putBytes(jsonKey(key));
        buffer.putBytes(": ");
        buffer.putBytes(JsonBytes(value));
    }

    OutputBuffer buffer;
    const PrintOptions options;
    double elapsedSeconds;
    qsizetype written = 0;
    bool finished = false;
    const JsonObjectText jsonRow{"row", "number", "title", "link", "target", "size", "date"};
    const JsonObjectText jsonShareRow{"row",  "number", "title", "link", "target",
                                      "size", "date",   "share", "disk"};
    std::unique_ptr<CsvRowWriter> csv;
};

RowWriter::RowWriter(QTextStream& out, const PrintOptions& options)
    : m_output(std::make_unique<Output>(out, options))
{}

void RowWriter::setElapsedSeconds(double seconds)
{
    m_output->elapsedSeconds = seconds;
}

RowWriter::~RowWriter()
{
    finish();
}

bool RowWriter::ok() const
{
    return m_output->buffer.ok();
}

void RowWriter::write(qsizetype index, const SearchResult& row, const QString* share)
{
    m_output->write(index, row, share);
}

void RowWriter::finish()
{
    m_output->finish();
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
    return QString::fromUtf8(JsonBytes(QJsonValue(text)));
}

void PrintRows(QTextStream& out, const SearchResults& results, const PrintOptions& options,
               const QStringList& shares)
{
    RowWriter writer(out, options);
    for (qsizetype i = 0; i < results.size() && writer.ok(); ++i) {
        const QString share = options.shares ? shares.value(i) : QString();
        writer.write(i, results.at(i), options.shares ? &share : nullptr);
    }
    writer.finish();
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
