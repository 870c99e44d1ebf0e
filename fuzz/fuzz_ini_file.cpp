// The INI reader and writer: file bytes in, one key written, then read back.
// Input: section NUL key NUL value NUL file bytes; missing parts take
// Main, Skin and 3.
#include "FuzzInput.h"

#include "settings/IniFile.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace {

using namespace sarnivo;

QList<QByteArrayView> lines(QByteArrayView text)
{
    QList<QByteArrayView> result;
    qsizetype from = 0;
    for (qsizetype at; (at = text.indexOf('\n', from)) >= 0; from = at + 1)
        result.append(text.sliced(from, at - from));
    result.append(text.sliced(from));
    return result;
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    }
    return true;
}

// What a write may do to the lines: change the value on one line (the text
// up to its '=' stays), or add the key's line and perhaps a section header
// with a blank line before it. Every other line stays where it was.
void checkOtherLinesKept(QByteArrayView before, QByteArrayView after)
{
    const QList<QByteArrayView> old = lines(before);
    const QList<QByteArrayView> now = lines(after);
    if (now.size() < old.size() || now.size() > old.size() + 4)
        fuzz::Fail("a write changed the number of lines beyond one key and its section");
    if (now.size() == old.size()) {
        int changed = 0;
        for (qsizetype i = 0; i < old.size(); ++i) {
            if (old.at(i) == now.at(i))
                continue;
            const qsizetype eq = old.at(i).indexOf('=');
            if (++changed > 1 || eq < 0
                || now.at(i).first(qMin(now.at(i).size(), eq + 1)) != old.at(i).first(eq + 1))
                fuzz::Fail("a write changed more than the value of one key line");
        }
        return;
    }
    // Lines were added: the old ones are still there, in order.
    qsizetype j = 0;
    for (qsizetype i = 0; i < now.size() && j < old.size(); ++i) {
        if (now.at(i) == old.at(j))
            ++j;
    }
    if (j < old.size() - 1) // the old last line may have gained its line break
        fuzz::Fail("a write that added a key lost or changed another line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArrayView rest(data, qsizetype(size));
    QString parts[] = {u"Main"_s, u"Skin"_s, u"3"_s};
    for (QString& part : parts) {
        const qsizetype nul = rest.indexOf('\0');
        if (nul < 0)
            break;
        part = QString::fromUtf8(rest.first(nul));
        rest = rest.sliced(nul + 1);
    }
    const auto& [section, key, value] = parts;

    (void)FindIniValue(rest, section, key);
    const std::optional<QByteArray> written = SetIniValue(rest, section, key, value);
    if (!written) {
        if (isPlainName(section) && isPlainName(key) && !value.contains(u'\n')
            && !value.contains(u'\r'))
            fuzz::Fail("a plain key and a one-line value were refused");
        return 0;
    }
    const std::optional<QString> readBack = FindIniValue(*written, section, key);
    if (!readBack || *readBack != value.left(2047))
        fuzz::Fail("the value read back is not the value written");
    checkOtherLinesKept(rest, *written);
    if (SetIniValue(*written, section, key, value) != written)
        fuzz::Fail("writing the same value twice changed the file");
    const std::optional<QByteArray> removed = RemoveIniValue(*written, section, key);
    if (!removed || FindIniValue(*removed, section, key))
        fuzz::Fail("a key just written could not be removed");
    return 0;
}
