#include "ContainerTargets.h"

#include "common/Ascii.h"
#include "extract/FindBytes.h"
#include "extract/HtmlText.h"

#include <QUrl>
#include <QVarLengthArray>

#include <cstring>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

qsizetype find(QByteArrayView text, qsizetype from, qsizetype to, QByteArrayView needle)
{
    if (to - from < needle.size())
        return -1;
    const void* hit = memmem(text.data() + from, size_t(to - from), needle.data(), needle.size());
    return hit ? static_cast<const char*>(hit) - text.data() : -1;
}

// Whether a tag named `lowerName` starts at the "<" at `at`.
bool isTagAt(QByteArrayView text, qsizetype at, QByteArrayView lowerName)
{
    const qsizetype after = at + 1 + lowerName.size();
    return ascii::startsWithAt(text, at + 1, lowerName) && after < text.size()
           && (ascii::isBlank(text[after]) || text[after] == '>' || text[after] == '/');
}

struct MuContainer
{
    qsizetype start = 0; // its "<div"
    QByteArrayView value;
};

} // namespace

ContainerTargets::ContainerTargets(QByteArrayView body, QByteArrayView attribute,
                                   const QString& placeholderHosts)
    : m_body(body), m_attribute(attribute.toByteArray() + "=\"")
{
    if (!placeholderHosts.isEmpty())
        m_placeholders = QRegularExpression(u"\\A(?:"_s + placeholderHosts + u")\\z"_s,
                                            QRegularExpression::CaseInsensitiveOption);
}

QString ContainerTargets::targetOf(QByteArrayView value) const
{
    const QString address = DecodeCharacterReferences(QString::fromUtf8(value)).trimmed();
    if (!address.startsWith(u"http://"_s, Qt::CaseInsensitive)
        && !address.startsWith(u"https://"_s, Qt::CaseInsensitive))
        return QString();
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    if (m_placeholders.isValid() && !m_placeholders.pattern().isEmpty()
        && m_placeholders.match(url.host()).hasMatch())
        return QString();
    return address;
}

QString ContainerTargets::next(qsizetype titleAt)
{
    const qsizetype windowBegin = m_previousTitle;
    m_previousTitle = titleAt;
    if (titleAt <= windowBegin)
        return QString();

    // The <div>s with a mu between the previous title and this one. A mu
    // counts when a "<div" opens the tag it stands in; looking back only to
    // the previous mu keeps the search linear (a second mu in one tag is
    // not the tag's, as a browser keeps the first). The search stays in
    // the window, which the title's own search has just read.
    QVarLengthArray<MuContainer, 8> containers;
    qsizetype lookBackTo = windowBegin;
    const QByteArrayView window =
        m_body.first(std::min(m_body.size(), titleAt + m_attribute.size() - 1));
    for (;;) {
        const qsizetype mu = FindBytes(window, m_searchFrom, m_attribute);
        if (mu < 0) {
            m_searchFrom = titleAt;
            break;
        }
        m_searchFrom = mu + m_attribute.size();
        const qsizetype from = lookBackTo;
        lookBackTo = mu;
        if (mu == 0 || !ascii::isBlank(m_body[mu - 1]))
            continue;
        const qsizetype valueBegin = mu + m_attribute.size();
        const qsizetype valueEnd = find(m_body, valueBegin, titleAt, "\"");
        const qsizetype tagAt = m_body.sliced(from, mu - from).lastIndexOf('<');
        if (valueEnd < 0 || tagAt < 0 || !isTagAt(m_body, from + tagAt, "div")
            || m_body.sliced(from + tagAt, mu - from - tagAt).contains('>'))
            continue;
        containers.append({from + tagAt, m_body.sliced(valueBegin, valueEnd - valueBegin)});
    }
    if (containers.isEmpty())
        return QString();

    // Which of them are still open at the title: the <div> start and end
    // tags between, outside scripts and styles.
    QVarLengthArray<std::pair<qsizetype, qsizetype>, 8> open; // (depth, container)
    qsizetype depth = 0;
    qsizetype next = 0;
    qsizetype at = containers.first().start;
    while (at < titleAt) {
        const void* hit = std::memchr(m_body.data() + at, '<', size_t(titleAt - at));
        if (!hit)
            break;
        at = static_cast<const char*>(hit) - m_body.data();
        if (isTagAt(m_body, at, "div")) {
            while (next < containers.size() && containers[next].start < at)
                ++next;
            if (next < containers.size() && containers[next].start == at)
                open.append({depth, next});
            ++depth;
        } else if (at + 1 < titleAt && m_body[at + 1] == '/' && isTagAt(m_body, at + 1, "div")) {
            --depth;
            while (!open.isEmpty() && open.last().first >= depth)
                open.removeLast();
        } else {
            for (QByteArrayView raw : {QByteArrayView("script"), QByteArrayView("style")}) {
                if (!isTagAt(m_body, at, raw))
                    continue;
                const QByteArray end = "</" + raw.toByteArray();
                const qsizetype close = find(m_body, at, titleAt, end);
                at = close < 0 ? titleAt : close;
                break;
            }
        }
        ++at;
    }
    if (open.isEmpty())
        return QString();
    // Cards repeat an address at times: the rows then share one string.
    const QByteArrayView value = containers[open.last().second].value;
    if (!m_lastValue.data() || value != m_lastValue) {
        m_lastValue = value;
        m_lastTarget = targetOf(value);
    }
    return m_lastTarget;
}

} // namespace sarnivo
