#include "SearchHistory.h"

#include "common/AppDirs.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sarnivo {

namespace {

constexpr QByteArrayView kFirstLine("sarnivo search history 1\n");

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

QString cleanedText(QStringView text, qsizetype maxLength)
{
    QString clean;
    clean.reserve(qMin(text.size(), maxLength + 1));
    for (const QChar c : text) {
        if (!isControl(c.unicode()))
            clean += c;
    }
    qsizetype begin = 0;
    qsizetype end = clean.size();
    while (begin < end && clean.at(begin) == u' ')
        ++begin;
    while (end > begin && clean.at(end - 1) == u' ')
        --end;
    if (end - begin > maxLength) {
        end = begin + maxLength;
        // Half a character is no character.
        if (clean.at(end - 1).isHighSurrogate())
            --end;
    }
    return clean.mid(begin, end - begin);
}

// The entry as it is kept; its keyword is empty when there is nothing to remember.
HistoryEntry cleaned(QStringView keyword, QStringView source)
{
    return HistoryEntry{cleanedText(keyword, SearchHistory::kMaxKeywordLength),
                        cleanedText(source, SearchHistory::kMaxSourceLength)};
}

// The file's bytes, at most kMaxFileBytes of them; nothing when it is
// missing, cannot be read, is no regular file or is larger.
QByteArray readHistoryFile(const QString& path)
{
    if (path.isEmpty())
        return QByteArray();
    // Not blocking: a FIFO in the file's place must not hang the window.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_size > SearchHistory::kMaxFileBytes)
        return QByteArray();
    // One byte past the limit at most, in case the file grows meanwhile.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got <= SearchHistory::kMaxFileBytes) {
        if (got == bytes.size())
            bytes.resize(SearchHistory::kMaxFileBytes + 1);
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        got += n;
    }
    if (got > SearchHistory::kMaxFileBytes)
        return QByteArray();
    bytes.truncate(got);
    return bytes;
}

HistoryEntries parseHistory(QByteArrayView bytes)
{
    HistoryEntries entries;
    if (!bytes.startsWith(kFirstLine))
        return entries;
    // A last line without its line end may have been cut anywhere, even
    // inside a character: it is not read.
    const QByteArrayView whole = bytes.first(bytes.lastIndexOf('\n') + 1);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(whole.sliced(kFirstLine.size()));
    if (decoder.hasError())
        return entries;

    qsizetype begin = 0;
    while (entries.size() < SearchHistory::kMaxEntries) {
        const qsizetype end = text.indexOf(u'\n', begin);
        if (end < 0)
            break;
        const QStringView line = QStringView(text).sliced(begin, end - begin);
        begin = end + 1;
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0)
            continue;
        const HistoryEntry entry = cleaned(line.first(tab), line.sliced(tab + 1));
        if (!entry.keyword.isEmpty() && !entries.contains(entry))
            entries.append(entry);
    }
    return entries;
}

QByteArray historyText(const HistoryEntries& entries)
{
    QByteArray text = kFirstLine.toByteArray();
    for (const HistoryEntry& entry : entries)
        text += entry.keyword.toUtf8() + '\t' + entry.source.toUtf8() + '\n';
    return text;
}

// Creates the folder and those above it that are missing, each mode 0700 as
// the base directory rules ask for a folder made to write into.
bool makeFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info;
    if (::stat(path.constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const qsizetype slash = folder.lastIndexOf(u'/');
    if (slash > 0 && !makeFolder(folder.first(slash)))
        return false;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

} // namespace

QString SearchHistory::defaultPath()
{
    const QString folder = DataFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/history");
}

SearchHistory::SearchHistory(QString path) : m_path(std::move(path))
{
    reload();
}

void SearchHistory::reload()
{
    m_entries = parseHistory(readHistoryFile(m_path));
}

bool SearchHistory::add(const QString& keyword, const QString& source)
{
    if (!m_keeping)
        return true;
    const HistoryEntry entry = cleaned(keyword, source);
    if (entry.keyword.isEmpty())
        return true;

    // What another program added since our last look is kept below ours.
    reload();
    HistoryEntries updated{entry};
    for (const HistoryEntry& older : std::as_const(m_entries)) {
        if (updated.size() == kMaxEntries)
            break;
        if (older != entry)
            updated.append(older);
    }
    if (!write(updated))
        return false;
    m_entries = std::move(updated);
    return true;
}

bool SearchHistory::clear()
{
    if (!m_path.isEmpty() && !QFile::remove(m_path)) {
        // Only a file that is not there is as empty as a removed one.
        struct stat info;
        if (::lstat(QFile::encodeName(m_path).constData(), &info) == 0) {
            reload();
            return false;
        }
    }
    m_entries.clear();
    return true;
}

bool SearchHistory::write(const HistoryEntries& entries) const
{
    const qsizetype slash = m_path.lastIndexOf(u'/');
    if (slash <= 0 || !makeFolder(m_path.first(slash)))
        return false;
    // QSaveFile commits whatever part of the text reached the disk and
    // ignores a failed sync: write unbuffered and check each step; leaving
    // without commit() removes the temporary file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (::fchmod(file.handle(), 0600) != 0)
        return false;
    const QByteArray text = historyText(entries);
    if (file.write(text) != text.size())
        return false;
    if (::fsync(file.handle()) != 0)
        return false;
    return file.commit();
}

} // namespace sarnivo
