#pragma once

#include <QByteArrayView>
#include <QString>

namespace sarnivo {

// The destinations a web search page writes on its result containers:
// `<div ... mu="address">` around each result's title.
//
// A row takes the mu of the innermost such <div> that starts after the
// previous row's title and is still open at the row's own title; without
// one it has no target, so a container without mu never inherits the one
// of an earlier container. The value, its character references decoded,
// counts only when it is an http or https address outside the engine's
// placeholders (see the source).
class ContainerTargets
{
public:
    // `body` must outlive this object.
    explicit ContainerTargets(QByteArrayView body);

    // The target of the row whose title stands at `titleAt`; asked for the
    // rows in page order, each window of the page is read once.
    QString next(qsizetype titleAt);

private:
    QByteArrayView m_body;
    qsizetype m_previousTitle = 0; // where the window of the next row begins
    qsizetype m_searchFrom = 0;    // where the search for the next `mu="` goes on
    QByteArrayView m_lastValue;    // the last mu read, and its target
    QString m_lastTarget;
};

} // namespace sarnivo
