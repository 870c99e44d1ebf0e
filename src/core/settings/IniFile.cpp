#include "IniFile.h"

#include "IntegerText.h"
#include "common/Ascii.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sarnivo {

namespace {

// The profile API reads into a 2048-character buffer, one of them the terminator.
constexpr qsizetype kMaxValueLength = 2047;

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");

// Blanks as the profile API counts them: within one line, so no line feed.
bool isBlank(char c)
{
    return ascii::isBlankInLine(c);
}

bool isBlank(QChar c)
{
    return c.unicode() < 0x80 && ascii::isBlankInLine(char(c.unicode()));
}

template <typename View>
View trimmedBlanks(View s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

qsizetype bodyStart(QByteArrayView text)
{
    return text.startsWith(kUtf8Bom) ? kUtf8Bom.size() : 0;
}

enum class LineKind { Other, Section, Key };

// One line of the file as offsets into its text.
struct IniLine
{
    qsizetype end = 0;  // end of the line's text, before its line break
    qsizetype next = 0; // first byte of the next line
    LineKind kind = LineKind::Other;
    QByteArrayView name;      // section or key name, blanks dropped
    qsizetype valueBegin = 0; // key lines: the value's first byte after the blanks behind '='
};

IniLine lineAt(QByteArrayView text, qsizetype begin)
{
    IniLine line;
    const qsizetype lineFeed = text.indexOf('\n', begin);
    line.next = lineFeed < 0 ? text.size() : lineFeed + 1;
    line.end = lineFeed < 0 ? text.size() : lineFeed;
    if (line.end > begin && text.at(line.end - 1) == '\r')
        --line.end;

    const QByteArrayView content = trimmedBlanks(text.sliced(begin, line.end - begin));
    if (content.startsWith(';'))
        return line;
    if (content.startsWith('[')) {
        const qsizetype close = content.indexOf(']');
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = trimmedBlanks(content.sliced(1, close - 1));
        }
        return line;
    }
    const qsizetype equals = content.indexOf('=');
    if (equals > 0) {
        line.kind = LineKind::Key;
        line.name = trimmedBlanks(content.first(equals));
        line.valueBegin = (content.data() - text.data()) + equals + 1;
        while (line.valueBegin < line.end && isBlank(text.at(line.valueBegin)))
            ++line.valueBegin;
    }
    return line;
}

// QString::fromUtf8 drops a leading U+FEFF; a name or value may start with one.
QString decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

bool sameName(QByteArrayView fileName, QStringView wanted)
{
    return decodeUtf8(fileName).compare(wanted, Qt::CaseInsensitive) == 0;
}

bool containsLineBreak(QStringView s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

// Names that a header or key line can hold and give back unchanged.
bool isStorableName(QStringView section, QStringView key)
{
    return !section.isEmpty() && !key.isEmpty() && !containsLineBreak(section)
           && !containsLineBreak(key) && !section.contains(u']') && !key.contains(u'=')
           && !key.startsWith(u';') && !key.startsWith(u'[');
}

// Where a key is, or where it would go.
struct IniEntry
{
    std::optional<IniLine> key;         // first line of the key in a section of the name
    std::optional<IniLine> sectionTail; // last key line of the first such section, else its header
};

IniEntry locate(QByteArrayView text, QStringView section, QStringView key)
{
    IniEntry entry;
    bool inSection = false;
    bool inFirstSection = false;
    for (qsizetype pos = bodyStart(text); pos < text.size();) {
        const IniLine line = lineAt(text, pos);
        pos = line.next;
        if (line.kind == LineKind::Section) {
            inSection = sameName(line.name, section);
            inFirstSection = inSection && !entry.sectionTail;
            if (inFirstSection)
                entry.sectionTail = line;
        } else if (line.kind == LineKind::Key && inSection) {
            if (sameName(line.name, key)) {
                entry.key = line;
                return entry;
            }
            if (inFirstSection)
                entry.sectionTail = line;
        }
    }
    return entry;
}

QByteArray lineBreakOf(QByteArrayView text)
{
    const qsizetype lineFeed = text.indexOf('\n');
    return lineFeed > 0 && text.at(lineFeed - 1) == '\r' ? QByteArrayLiteral("\r\n")
                                                         : QByteArrayLiteral("\n");
}

// `text` ends with a line break; true when the line before it holds only blanks.
bool endsWithBlankLine(QByteArrayView text)
{
    const QByteArrayView body = text.chopped(1);
    return trimmedBlanks(body.sliced(body.lastIndexOf('\n') + 1)).isEmpty();
}

bool isQuotedByPair(QByteArrayView s)
{
    return s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front();
}

QByteArray storedValueText(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    const bool quote = !value.isEmpty()
                       && (isBlank(value.front()) || isBlank(value.back()) || isQuotedByPair(utf8));
    return quote ? '"' + utf8 + '"' : utf8;
}

enum class FileState { Read, Missing, Unreadable };

// A settings file larger than this is no settings file of ours.
constexpr qint64 kMaxFileBytes = 16ll * 1024 * 1024;

FileState readFile(const QString& path, QByteArray& text)
{
    // No path means no current directory to look in: that is a failure, not a missing file.
    if (path.isEmpty())
        return FileState::Unreadable;
    // Not blocking, so that a FIFO in the file's place cannot hang the
    // window; only a regular file is read, never a device that has no end.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Only a file that is not there reads as missing; one we may not
        // open, or a folder in the way, is a failure.
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes)
        return FileState::Unreadable;
    // One byte past the limit at most, in case the file grows meanwhile.
    text.resize(qsizetype(info.st_size) + 1);
    qsizetype got = 0;
    while (got <= kMaxFileBytes) {
        if (got == text.size())
            text.resize(qMin<qsizetype>(text.size() * 2, kMaxFileBytes + 1));
        const ssize_t n = ::read(fd, text.data() + got, size_t(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileState::Unreadable;
        if (n == 0)
            break;
        got += n;
    }
    if (got > kMaxFileBytes)
        return FileState::Unreadable;
    text.truncate(got);
    return FileState::Read;
}

// Notepad's "Unicode": UTF-16 after its byte order mark. Such a file is
// read and written in UTF-16 with its own mark; any other is taken as UTF-8.
enum class FileEncoding { Utf8, Utf16LE, Utf16BE };

constexpr QByteArrayView kUtf16LEBom("\xFF\xFE");
constexpr QByteArrayView kUtf16BEBom("\xFE\xFF");

FileEncoding encodingOf(QByteArrayView bytes)
{
    if (bytes.startsWith(kUtf16LEBom))
        return FileEncoding::Utf16LE;
    if (bytes.startsWith(kUtf16BEBom))
        return FileEncoding::Utf16BE;
    return FileEncoding::Utf8;
}

// The file's text as the INI functions take it: UTF-8.
QByteArray toUtf8Text(const QByteArray& bytes, FileEncoding encoding)
{
    if (encoding == FileEncoding::Utf8)
        return bytes;
    QStringDecoder decoder(encoding == FileEncoding::Utf16LE ? QStringDecoder::Utf16LE
                                                             : QStringDecoder::Utf16BE);
    const QString text = decoder(QByteArrayView(bytes).sliced(2));
    return text.toUtf8();
}

QByteArray fromUtf8Text(const QByteArray& text, FileEncoding encoding)
{
    if (encoding == FileEncoding::Utf8)
        return text;
    QStringEncoder encoder(encoding == FileEncoding::Utf16LE ? QStringEncoder::Utf16LE
                                                             : QStringEncoder::Utf16BE);
    const QByteArray bom =
        (encoding == FileEncoding::Utf16LE ? kUtf16LEBom : kUtf16BEBom).toByteArray();
    return bom + QByteArray(encoder(decodeUtf8(text)));
}

// The settings file's text in UTF-8, whatever it is stored in.
FileState readText(const QString& path, QByteArray& text, FileEncoding* encoding = nullptr)
{
    QByteArray bytes;
    const FileState state = readFile(path, bytes);
    const FileEncoding found = encodingOf(bytes);
    if (encoding)
        *encoding = found;
    text = toUtf8Text(bytes, found);
    return state;
}

bool replaceFile(const QString& path, const QByteArray& text)
{
    // QSaveFile writes a temporary file beside `path` and renames it over
    // `path`, keeping the old file's permissions. But it commits whatever
    // part of the text reached the disk: buffered, a failed flush goes
    // unnoticed; unbuffered, a short write is no error to it; and it ignores
    // a failed sync. So write unbuffered and check each step; leaving
    // without commit() removes the temporary file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(text) != text.size())
        return false;
    if (::fsync(file.handle()) != 0)
        return false;
    return file.commit();
}

} // namespace

std::optional<QString> FindIniValue(QByteArrayView text, const QString& section, const QString& key)
{
    const QStringView sectionName = trimmedBlanks(QStringView(section));
    const QStringView keyName = trimmedBlanks(QStringView(key));
    if (!isStorableName(sectionName, keyName))
        return std::nullopt;
    const IniEntry entry = locate(text, sectionName, keyName);
    if (!entry.key)
        return std::nullopt;
    const IniLine& line = *entry.key;
    QByteArrayView value = trimmedBlanks(text.sliced(line.valueBegin, line.end - line.valueBegin));
    if (isQuotedByPair(value))
        value = value.sliced(1, value.size() - 2);
    return decodeUtf8(value).left(kMaxValueLength);
}

std::optional<QByteArray> SetIniValue(QByteArrayView text, const QString& section,
                                      const QString& key, const QString& value)
{
    const QStringView sectionName = trimmedBlanks(QStringView(section));
    const QStringView keyName = trimmedBlanks(QStringView(key));
    if (!isStorableName(sectionName, keyName) || containsLineBreak(value))
        return std::nullopt;

    const IniEntry entry = locate(text, sectionName, keyName);
    QByteArray result = text.toByteArray();
    if (entry.key) {
        const IniLine& line = *entry.key;
        result.replace(line.valueBegin, line.end - line.valueBegin, storedValueText(value));
        return result;
    }

    const QByteArray lineBreak = lineBreakOf(text);
    const QByteArray keyLine = keyName.toUtf8() + '=' + storedValueText(value) + lineBreak;
    if (entry.sectionTail) {
        const qsizetype at = entry.sectionTail->next;
        const bool tailHasBreak = text.at(at - 1) == '\n';
        result.insert(at, tailHasBreak ? keyLine : lineBreak + keyLine);
        return result;
    }

    const qsizetype start = bodyStart(text);
    if (result.size() > start) {
        if (!result.endsWith('\n'))
            result += lineBreak;
        if (!endsWithBlankLine(QByteArrayView(result).sliced(start)))
            result += lineBreak;
    }
    result += '[' + sectionName.toUtf8() + ']' + lineBreak + keyLine;
    return result;
}

std::optional<QByteArray> RemoveIniValue(QByteArrayView text, const QString& section,
                                         const QString& key)
{
    const QStringView sectionName = trimmedBlanks(QStringView(section));
    const QStringView keyName = trimmedBlanks(QStringView(key));
    // A name no line can hold is never found, so there is nothing to remove.
    if (!isStorableName(sectionName, keyName))
        return std::nullopt;

    // One pass, keeping the text between the lines that go: a file with the
    // key on many lines costs no more than one read of it.
    QByteArray result;
    qsizetype kept = 0;
    bool inSection = false;
    for (qsizetype pos = bodyStart(text); pos < text.size();) {
        const qsizetype begin = pos;
        const IniLine line = lineAt(text, pos);
        pos = line.next;
        if (line.kind == LineKind::Section) {
            inSection = sameName(line.name, sectionName);
        } else if (line.kind == LineKind::Key && inSection && sameName(line.name, keyName)) {
            result += text.sliced(kept, begin - kept);
            kept = line.next;
        }
    }
    if (kept == 0)
        return std::nullopt;
    result += text.sliced(kept);
    return result;
}

QString IniFile::value(const QString& section, const QString& key,
                       const QString& defaultValue) const
{
    QByteArray text;
    switch (readText(m_path, text)) {
    case FileState::Unreadable:
        return QString();
    case FileState::Missing:
        return defaultValue;
    case FileState::Read:
        break;
    }
    return FindIniValue(text, section, key).value_or(defaultValue);
}

int IniFile::intValue(const QString& section, const QString& key, int defaultValue) const
{
    QByteArray text;
    switch (readText(m_path, text)) {
    case FileState::Unreadable:
        return -1;
    case FileState::Missing:
        return defaultValue;
    case FileState::Read:
        break;
    }
    const std::optional<QString> value = FindIniValue(text, section, key);
    return value ? ParseIntegerText(*value).value_or(defaultValue) : defaultValue;
}

std::optional<QString> IniFile::find(const QString& section, const QString& key) const
{
    QByteArray text;
    if (readText(m_path, text) != FileState::Read)
        return std::nullopt;
    return FindIniValue(text, section, key);
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    QByteArray text;
    FileEncoding encoding = FileEncoding::Utf8;
    if (readText(m_path, text, &encoding) == FileState::Unreadable)
        return false;
    const std::optional<QByteArray> updated = SetIniValue(text, section, key, value);
    return updated && replaceFile(m_path, fromUtf8Text(*updated, encoding));
}

bool IniFile::remove(const QString& section, const QString& key)
{
    QByteArray text;
    FileEncoding encoding = FileEncoding::Utf8;
    switch (readText(m_path, text, &encoding)) {
    case FileState::Unreadable:
        return false;
    case FileState::Missing:
        return true;
    case FileState::Read:
        break;
    }
    const std::optional<QByteArray> updated = RemoveIniValue(text, section, key);
    return !updated || replaceFile(m_path, fromUtf8Text(*updated, encoding));
}

} // namespace sarnivo
