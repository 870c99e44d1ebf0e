/*
 * Keeps each engine's rest in a small INI-like file. read() parses the whole file into entries
 * keyed by engine id and returns nothing if any line is not of the expected form. write() emits
 * the entries sorted by id and replaces the file in one step through QSaveFile. restsUntil(),
 * blocked() and answered() read the file afresh on every call, so they see changes made by another
 * process; blocked() and answered() then write the whole set back.
 */
#include "search/EngineRest.h"

#include "common/AppDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

// A file of ours holds a few lines an engine; anything larger is not ours.
constexpr qint64 kFileLimit = 64 * 1024;

const QByteArray kHeader = "# Engines at rest: Sarnivo skips each until its time. Written by the "
                           "program; safe to delete.\n";

// Accepts only non-empty runs of lowercase ASCII letters, digits, '-' and '_'. It checks section
// names when reading and refuses ids in blocked(), so every section header written reads back as
// one.
bool isEngineId(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

} // namespace

EngineRest::EngineRest(QString filePath, Clock clock)
    : m_filePath(std::move(filePath)), m_clock(std::move(clock))
{}

QString EngineRest::DefaultFilePath()
{
    const QString folder = StateFolder();
    return folder.isEmpty() ? QString() : folder + u"/engines.ini"_s;
}

QDateTime EngineRest::now() const
{
    // Converted to UTC so that stored times and comparisons always use one zone.
    return (m_clock ? m_clock() : QDateTime::currentDateTimeUtc()).toUTC();
}

QHash<QString, EngineRest::Entry> EngineRest::read() const
{
    QHash<QString, Entry> entries;
    const QFileInfo info(m_filePath);
    if (m_filePath.isEmpty() || !info.isFile() || info.size() > kFileLimit)
        return entries;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    // Reads one byte past the limit, so a file that grew after the size check is still rejected.
    const QByteArray text = file.read(kFileLimit + 1);
    if (text.size() > kFileLimit)
        return {};

    // Every line must be one of ours, or none of the file is trusted.
    QString section;
    // `section` is the engine the following key lines belong to; a key line before any header
    // rejects the file.
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            const QByteArray id = line.mid(1, line.size() - 2);
            if (!isEngineId(id))
                return {};
            section = QString::fromLatin1(id);
            entries.insert(section, Entry{});
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (section.isEmpty() || equals <= 0)
            return {};
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // A repeated section merges into the same entry, and its later keys overwrite the earlier
        // ones.
        Entry& entry = entries[section];
        if (key == "until") {
            entry.until = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
            if (!entry.until.isValid())
                return {};
            entry.until = entry.until.toUTC();
        } else if (key == "blocks") {
            bool ok = false;
            entry.blocks = value.toInt(&ok);
            if (!ok || entry.blocks < 1 || entry.blocks > 64)
                return {};
        } else {
            return {};
        }
    }
    // An entry needs both.
    for (const Entry& entry : std::as_const(entries)) {
        if (!entry.until.isValid() || entry.blocks < 1)
            return {};
    }
    return entries;
}

bool EngineRest::write(const QHash<QString, Entry>& entries) const
{
    if (m_filePath.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QByteArray text = kHeader;
    QStringList ids = entries.keys();
    ids.sort();
    for (const QString& id : std::as_const(ids)) {
        const Entry& entry = entries.value(id);
        text += "\n[" + id.toLatin1() + "]\nuntil=" + entry.until.toString(Qt::ISODate).toLatin1()
                + "\nblocks=" + QByteArray::number(entry.blocks) + '\n';
    }
    // Written beside the old file and renamed over it: a reader finds the
    // old file or the new one, never a mix.
    QSaveFile file(m_filePath);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

QDateTime EngineRest::restsUntil(const QString& id) const
{
    const auto entries = read();
    const auto entry = entries.constFind(id);
    // A rest that has run out reads as none but stays in the file, so its block count still raises
    // the next rest.
    if (entry == entries.cend() || entry->until <= now())
        return QDateTime();
    return entry->until;
}

bool EngineRest::blocked(const QString& id)
{
    if (!isEngineId(id.toLatin1()))
        return false;
    QHash<QString, Entry> entries = read();
    Entry& entry = entries[id];
    // Kept within 1..64, the range read() accepts; an unreadable file restarts the count at one.
    entry.blocks = qMin(entry.blocks + 1, 64);
    // 10 minutes, then twice as long at each further block, up to a day.
    qint64 seconds = kFirstRestSeconds;
    // Worked example: 1 block gives 600 s, 2 give 1200 s, 8 give 76800 s; 9 double once more to
    // 153600 s, and qMin cuts that to the 86400 s cap.
    for (int i = 1; i < entry.blocks && seconds < kLongestRestSeconds; ++i)
        seconds *= 2;
    entry.until = now().addSecs(qMin(seconds, kLongestRestSeconds));
    return write(entries);
}

bool EngineRest::answered(const QString& id)
{
    QHash<QString, Entry> entries = read();
    if (!entries.contains(id))
        return true; // nothing to end: the file is left as it is
    entries.remove(id);
    return write(entries);
}

} // namespace sarnivo
