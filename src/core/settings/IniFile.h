#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>

namespace sarnivo {

// INI files as the Windows profile API reads and writes them, so that a
// Config.ini edited by hand behaves the same as on that platform.
//
// - Text is UTF-8. A UTF-8 byte order mark at the start is skipped on read
//   and kept on write; bytes that are not UTF-8 are kept as they are. A file
//   that starts with a UTF-16 byte order mark (FF FE or FE FF, Notepad's
//   "Unicode") is UTF-16 of that byte order, and is written back so.
// - Only a regular file of at most 16 MiB is read or replaced; anything
//   else in its place (a folder, a FIFO, a device) cannot be read.
// - Lines end at "\n"; a "\r" before it belongs to the line break. A write
//   uses the file's own line break (the first one in the file), "\n" in a new
//   file.
// - Blanks are space, tab, CR, VT and FF. After leading blanks, a line that
//   starts with ';' is a comment; one that starts with '[' and has a ']' is a
//   section header named by the text between them; otherwise one with an '='
//   not in first place is a key line: key before the first '=', value after
//   it. Anything else is kept but means nothing. Key lines before the first
//   header belong to no section.
// - Section and key names compare without regard to case, blanks around them
//   (in the file and in the caller's names) not counted.
// - The first key line of the name, in any section of the name, is the one
//   read and the one replaced.
// - A read drops the blanks around the value, then one pair of matching
//   quotes (" or ') around it, and gives at most its first 2047 characters
//   (UTF-16 units).
// - A write replaces only the value's text on the key's line. A new key goes
//   after the last key line of the first section of the name (or after its
//   header); a new section goes at the end of the file, after a blank line.
//   A value that a read would change (blanks or a pair of quotes around it)
//   is written inside one more pair of double quotes, so it reads back as
//   written.
// - Names and values an INI line cannot hold are refused on write and never
//   found on read: line breaks anywhere, an empty name, ']' in a section
//   name, '=' in a key or a key that starts with ';' or '['.

// The value of `key` in `section` of the file text, nullopt when it has none.
std::optional<QString> FindIniValue(QByteArrayView text, const QString& section,
                                    const QString& key);

// The file text with `key` in `section` set to `value`, every other byte as it
// was; nullopt when the names or the value cannot be stored.
std::optional<QByteArray> SetIniValue(QByteArrayView text, const QString& section,
                                      const QString& key, const QString& value);

// The text without `key` in `section`: every key line of the name in every
// section of the name is dropped, with its line break, every other byte kept
// as it was; nullopt when the text holds no such key (nothing to change).
std::optional<QByteArray> RemoveIniValue(QByteArrayView text, const QString& section,
                                         const QString& key);

// The settings file at a path, read afresh by every call, so that two
// programs sharing it see each other's changes. A missing file, section or
// key gives the default.
class IniFile
{
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // The value of `key` in `section`; `defaultValue` when the file, section
    // or key is missing; "" when the file cannot be read (a directory, no
    // permission, an empty path).
    QString value(const QString& section, const QString& key,
                  const QString& defaultValue = QString()) const;
    // The value as an integer (ParseIntegerText), `defaultValue` when it is
    // none or missing; -1 when the file cannot be read.
    int intValue(const QString& section, const QString& key, int defaultValue) const;
    // The value; nullopt when the file is missing or cannot be read, or holds
    // no such key.
    std::optional<QString> find(const QString& section, const QString& key) const;

    // Sets the value: writes a new file beside the old one, synced to disk,
    // and renames it over the old one, so a crash or a full disk leaves the
    // old file or the new one, never a mix. False, with the old file
    // untouched, when that cannot be done.
    bool setValue(const QString& section, const QString& key, const QString& value);
    // Takes the key out of the file (every line of it, see RemoveIniValue),
    // replacing the file as setValue does. True when the file holds no such
    // key afterwards: also when it never did, and then nothing is written (a
    // missing file stays missing). False, with the old file untouched, when
    // the file cannot be read or replaced.
    bool remove(const QString& section, const QString& key);

private:
    QString m_path;
};

} // namespace sarnivo
