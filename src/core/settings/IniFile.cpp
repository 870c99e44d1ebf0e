#include "IniFile.h"

#include "IntegerText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringView>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace sarnivo {

namespace {

// The profile API reads into a 2048-character buffer, one of them the terminator.
constexpr qsizetype kMaxValueLength = 2047;

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isBlank(QChar c)
{
    return c.unicode() < 0x80 && isBlank(char(c.unicode()));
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
    qsizetype end = 0;        // end of the line's text, before its line break
    qsizetype next = 0;       // first byte of the next line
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

FileState readFile(const QString& path, QByteArray& text)
{
    // No path means no current directory to look in: that is a failure, not a missing file.
    if (path.isEmpty())
        return FileState::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Only a file that is not there reads as missing; one we may not
        // open, or a folder in the way, is a failure.
        struct stat info;
        const bool missing = ::stat(QFile::encodeName(path).constData(), &info) != 0
                             && (errno == ENOENT || errno == ENOTDIR);
        return missing ? FileState::Missing : FileState::Unreadable;
    }
    text = file.readAll();
    return file.error() == QFileDevice::NoError ? FileState::Read : FileState::Unreadable;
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

std::optional<QString> FindIniValue(QByteArrayView text, const QString& section,
                                    const QString& key)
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

QString ReadIniFileStr(const QString& path, const QString& section, const QString& key,
                       const QString& defaultValue)
{
    QByteArray text;
    switch (readFile(path, text)) {
    case FileState::Unreadable:
        return QString();
    case FileState::Missing:
        return defaultValue;
    case FileState::Read:
        break;
    }
    return FindIniValue(text, section, key).value_or(defaultValue);
}

int ReadIniFileInt(const QString& path, const QString& section, const QString& key,
                   int defaultValue)
{
    QByteArray text;
    switch (readFile(path, text)) {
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

bool WriteIniFileStr(const QString& path, const QString& section, const QString& key,
                     const QString& value)
{
    QByteArray text;
    if (readFile(path, text) == FileState::Unreadable)
        return false;
    const std::optional<QByteArray> updated = SetIniValue(text, section, key, value);
    return updated && replaceFile(path, *updated);
}

} // namespace sarnivo
