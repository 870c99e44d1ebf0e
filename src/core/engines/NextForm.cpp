/*
 * Turns one HTML form of a loaded page into the request a browser would send when it is submitted.
 * PageFormRequest parses the body with HtmlDocument, takes the form, resolves its action against
 * the page address or the page's <base>, and refuses any target that is not on the page's own
 * site. It then walks the form's named inputs, selects and text areas in document order, asks
 * valueOf for each one's submitted value, and joins percent-encoded name=value pairs with '&'. The
 * field-count and byte limits stop the walk with an empty request, and the method attribute
 * decides whether the pairs become a POST body or a GET query.
 */
#include "engines/NextForm.h"

#include "engines/HtmlDocument.h"

#include <libxml/tree.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

bool hasAttribute(HtmlNode node, const char* name)
{
    // Only element nodes carry attributes, so a null node or a text node gives false instead of
    // being read.
    return node && node->type == XML_ELEMENT_NODE
           && xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

QString nameOf(HtmlNode node)
{
    // Lower-cased so that "SELECT" or "TextArea" in the markup match valueOf's comparisons; the
    // node must not be null.
    return QString::fromUtf8(reinterpret_cast<const char*>(node->name)).toLower();
}

// Browsers drop tabs and line breaks anywhere in an address and blanks at
// its ends.
QString addressText(const QString& text)
{
    QString out = text;
    out.remove(u'\t');
    out.remove(u'\n');
    out.remove(u'\r');
    return out.trimmed();
}

bool sameSite(const QUrl& a, const QUrl& b)
{
    const auto defaultPort = [](const QUrl& url) { return url.scheme() == u"https" ? 443 : 80; };
    return a.scheme() == b.scheme() && (a.scheme() == u"http" || a.scheme() == u"https")
           && !a.host().isEmpty() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// The value a field sends, if it sends one.
std::optional<QString> valueOf(const HtmlDocument& document, HtmlNode field)
{
    if (hasAttribute(field, "disabled"))
        return std::nullopt;
    const QString element = nameOf(field);
    if (element == u"textarea")
        return HtmlDocument::text(field);
    if (element == u"select") {
        // The first option marked selected wins, else the first option; a select with no option
        // sends nothing.
        HtmlNode chosen = document.first(u"(.//option[@selected])[1]"_s, field);
        if (!chosen)
            chosen = document.first(u"(.//option)[1]"_s, field);
        if (!chosen)
            return std::nullopt;
        // An option without a value attribute sends its text with white space runs made one space.
        return hasAttribute(chosen, "value") ? HtmlDocument::attribute(chosen, "value")
                                             : HtmlDocument::text(chosen).simplified();
    }
    const QString type = HtmlDocument::attribute(field, "type").trimmed().toLower();
    // The type is trimmed and lower-cased first, so " Submit " is skipped too; no button was
    // pressed, so none sends a value.
    if (type == u"submit" || type == u"image" || type == u"button" || type == u"reset"
        || type == u"file")
        return std::nullopt;
    if (type == u"checkbox" || type == u"radio") {
        if (!hasAttribute(field, "checked"))
            return std::nullopt;
        // A checked box or radio button without a value sends "on".
        return hasAttribute(field, "value") ? HtmlDocument::attribute(field, "value") : u"on"_s;
    }
    // Every other type, including an input with no type, sends its value attribute.
    return HtmlDocument::attribute(field, "value");
}

} // namespace

PageRequest PageFormRequest(const LoadedPage& page, const QString& formXPath)
{
    if (!page.loaded() || formXPath.isEmpty())
        return PageRequest{};
    const HtmlDocument document(page.body, HtmlDocument::charsetOfContentType(page.contentType));
    if (!document.isValid())
        return PageRequest{};
    const HtmlNode form = document.first(formXPath);
    if (!form || form->type != XML_ELEMENT_NODE)
        return PageRequest{};

    // An empty finalUrl means no redirect was reported, so the requested address is where the page
    // came from.
    const QUrl pageUrl = page.finalUrl.isEmpty() ? page.requestedUrl : page.finalUrl;
    QUrl base = pageUrl;
    const QString baseHref = addressText(document.string(u"(//base/@href)[1]"_s));
    if (!baseHref.isEmpty())
        base = pageUrl.resolved(QUrl(baseHref));
    const QString action = addressText(HtmlDocument::attribute(form, "action"));
    // No action submits to the page itself; the fragment is dropped because a browser never sends
    // it.
    QUrl target = action.isEmpty() ? pageUrl : base.resolved(QUrl(action));
    target.setFragment(QString());
    // The site check is against the page's address, not <base>, so a <base> on another host cannot
    // carry the form off the site.
    if (!target.isValid() || !sameSite(target, pageUrl))
        return PageRequest{};

    QByteArray fields;
    int count = 0;
    const QList<HtmlNode> nodes =
        document.select(u".//input[@name] | .//select[@name] | .//textarea[@name]"_s, form);
    for (HtmlNode field : nodes) {
        const QString name = HtmlDocument::attribute(field, "name");
        const std::optional<QString> value = valueOf(document, field);
        if (name.isEmpty() || !value)
            continue;
        // Only fields that send a value are counted; the 65th such field makes the whole request
        // empty.
        if (++count > kMaxFormFields)
            return PageRequest{};
        if (!fields.isEmpty())
            fields += '&';
        // For example, name "q" with value "a b&c" adds "q=a%20b%26c".
        fields += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(*value);
        // Checked after each pair, so no request with a form over 8192 bytes is ever returned.
        if (fields.size() > kMaxFormBytes)
            return PageRequest{};
    }

    // Any method other than "post" (absent, "get" or an unknown word) gives GET.
    const bool post = HtmlDocument::attribute(form, "method").trimmed().toLower() == u"post";
    PageRequest request;
    if (post) {
        request.method = QByteArrayLiteral("POST");
        request.url = target;
        request.body = fields;
        request.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    } else {
        // A form sent with GET puts its fields in place of the action's query.
        QByteArray address = target.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
        if (!fields.isEmpty())
            address += '?' + fields;
        request.url = QUrl::fromEncoded(address, QUrl::StrictMode);
    }
    return request;
}

} // namespace sarnivo
