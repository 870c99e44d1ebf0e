#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QRegularExpression>
#include <QString>

namespace sarnivo {

// The destinations a web search page writes on its result containers, an
// attribute of the <div> around each result's title (`<div ... mu="address">`
// on Baidu's pages).
//
// A row takes the attribute of the innermost such <div> that starts after
// the previous row's title and is still open at the row's own title; without
// one it has no target, so a container without it never inherits the one of
// an earlier container. The value, its character references decoded, counts
// only when it is an http or https address whose host is not one of the
// page's placeholders.
class ContainerTargets
{
public:
    // `body` must outlive this object. `attribute` is the attribute's name;
    // a host that matches `placeholderHosts` as a whole (a pattern; empty:
    // none) names no page to open.
    ContainerTargets(QByteArrayView body, QByteArrayView attribute,
                     const QString& placeholderHosts = QString());

    // The target of the row whose title stands at `titleAt`; asked for the
    // rows in page order, each window of the page is read once.
    QString next(qsizetype titleAt);

private:
    QString targetOf(QByteArrayView value) const;

    QByteArrayView m_body;
    QByteArray m_attribute;            // `name="`
    QRegularExpression m_placeholders; // invalid when there are none
    qsizetype m_previousTitle = 0;     // where the window of the next row begins
    qsizetype m_searchFrom = 0;        // where the search for the next `mu="` goes on
    QByteArrayView m_lastValue;        // the last mu read, and its target
    QString m_lastTarget;
};

} // namespace sarnivo
