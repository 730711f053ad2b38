/*
 * Parses an HTML page with Gumbo and takes from it the body's background colour and, where the
 * page embeds flvplayer.swf as a Flash object, the movie's parameters and size. The bytes go
 * through CarryStrayBytes() before parsing, and Attribute() undoes that for each value it returns,
 * so attributes have to be read through it. FindFirst() walks the tree, and the first object that
 * IsFlvPlayer() accepts is the one used.
 */
#include "platform/hostedpage.h"

#include "platform/filenamecodec.h"

#include <gumbo.h>

#include <QWidget>

#include <memory>

namespace {

const QLatin1String FlashType("application/x-shockwave-flash");
const QLatin1String MovieFile("flvplayer.swf");

// An embedded object without a usable size gets the default size of a
// replaced element.
constexpr QSize DefaultObjectSize(300, 150);

struct GumboOutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

// A page names a file by its bytes, which need not be UTF-8, while the parser
// would turn every stray byte into U+FFFD. Stray bytes therefore cross the
// parser as private-use characters U+10FE80 to U+10FEFF and are turned back
// into the file-name codec's escapes afterwards.
constexpr char32_t StrayByteBase = 0x10FE00;

QByteArray CarryStrayBytes(const QByteArray& html)
{
    // Valid UTF-8 has no stray bytes to carry and goes to the parser unchanged.
    if (QByteArrayView(html).isValidUtf8())
        return html;
    QString text = DecodeFileName(html);
    QString carried;
    carried.reserve(text.size());
    for (const QChar c : text) {
        if (c.isLowSurrogate() && c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF) {
            // Byte 0xE9, escaped as 0xDCE9, becomes U+10FEE9. Unlike a lone surrogate, that
            // character can be written as UTF-8.
            const char32_t codePoint = StrayByteBase + (c.unicode() - 0xDC00);
            carried += QString::fromUcs4(&codePoint, 1);
        } else {
            carried += c;
        }
    }
    return carried.toUtf8();
}

QString RestoreStrayBytes(QString text)
{
    // U+10FE80 to U+10FEFF share the high surrogate 0xDBFF, so one search finds them, and the low
    // surrogate, 0xDE80 to 0xDEFF, holds the byte: 0xDBFF 0xDEE9 turns back into 0xDCE9.
    const QString high(QChar(QChar::highSurrogate(StrayByteBase + 0x80)));
    for (qsizetype i = text.indexOf(high); i >= 0 && i + 1 < text.size(); i = text.indexOf(high, i + 1)) {
        const char16_t low = text.at(i + 1).unicode();
        // Two units shrink to one at i, so searching on from i + 1 continues right behind the
        // escape.
        if (low >= 0xDE80 && low <= 0xDEFF)
            text.replace(i, 2, QChar(char16_t(0xDC00 + (low - 0xDE00))));
    }
    return text;
}

std::optional<QString> Attribute(const GumboNode* element, const char* name)
{
    // A missing attribute gives nullopt, an empty one an empty string; callers rely on the
    // difference.
    const GumboAttribute* attribute = gumbo_get_attribute(&element->v.element.attributes, name);
    if (attribute == nullptr)
        return std::nullopt;
    return RestoreStrayBytes(QString::fromUtf8(attribute->value));
}

bool IsElement(const GumboNode* node, GumboTag tag)
{
    return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag;
}

// Searches depth first, a node before its children, so the result is the first match in document
// order. Nodes other than elements and documents end the descent, because the child vector is read
// from one of those two union members.
const GumboNode* FindFirst(const GumboNode* node, GumboTag tag, auto accept)
{
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
        return nullptr;
    if (IsElement(node, tag) && accept(node))
        return node;
    const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        if (const GumboNode* found = FindFirst(static_cast<const GumboNode*>(children.data[i]), tag, accept))
            return found;
    }
    return nullptr;
}

// The movie address: the data attribute, else the value of the "movie" param.
std::optional<QString> MovieAddress(const GumboNode* object)
{
    // A data attribute decides even when it is empty; the params count only when there is none.
    if (std::optional<QString> data = Attribute(object, "data"))
        return data;
    const GumboVector& children = object->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (!IsElement(child, GUMBO_TAG_PARAM))
            continue;
        // The first param with this name decides: if it has no value, the object has no address,
        // and later params are not looked at.
        if (Attribute(child, "name").value_or(QString()).compare(QLatin1String("movie"), Qt::CaseInsensitive) == 0)
            return Attribute(child, "value");
    }
    return std::nullopt;
}

bool NamesMovieFile(const QString& address)
{
    const qsizetype question = address.indexOf(QLatin1Char('?'));
    // For "flvplayer.swf?a=1" the question mark is at 13, and the 13 characters before it are
    // compared. The match is exact, so another letter case or a folder in front fails.
    return QStringView(address).first(question < 0 ? address.size() : question) == MovieFile;
}

bool IsFlvPlayer(const GumboNode* object)
{
    if (Attribute(object, "type").value_or(QString()).compare(FlashType, Qt::CaseInsensitive) != 0)
        return false;
    const std::optional<QString> address = MovieAddress(object);
    return address && NamesMovieFile(*address);
}

// A pixel count: optional blanks, then digits; a percentage or a text without
// digits is not one.
std::optional<int> PixelCount(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    qint64 value = 0;
    qsizetype i = 0;
    // Capping after each digit keeps value at or below QWIDGETSIZE_MAX, so neither the next
    // multiplication nor the cast to int can overflow, however long the number is.
    for (; i < trimmed.size() && trimmed.at(i) >= QLatin1Char('0') && trimmed.at(i) <= QLatin1Char('9'); ++i)
        value = qMin<qint64>(value * 10 + trimmed.at(i).digitValue(), QWIDGETSIZE_MAX);
    // "320px" gives 320, as text after the digits is ignored; "50%", "-5" and "auto" give nothing.
    if (i == 0 || (i < trimmed.size() && trimmed.at(i) == QLatin1Char('%')))
        return std::nullopt;
    return static_cast<int>(value);
}

QColor Background(const GumboNode* root)
{
    const GumboNode* body = FindFirst(root, GUMBO_TAG_BODY, [](const GumboNode*) { return true; });
    if (body == nullptr)
        return Qt::white;
    const QColor color = QColor::fromString(Attribute(body, "bgcolor").value_or(QString()));
    // A missing, unreadable or partly transparent colour falls back to white.
    return color.isValid() && color.alpha() == 255 ? color : QColor(Qt::white);
}

} // namespace

HostedPage ReadHostedPage(const QByteArray& bytes)
{
    const QByteArray html = CarryStrayBytes(bytes);
    // The output owns the nodes and attribute texts, and Gumbo keeps pointers into the parsed
    // bytes, so html has to outlive it. Being declared later, output is destroyed first.
    const std::unique_ptr<GumboOutput, GumboOutputDeleter> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), static_cast<size_t>(html.size())));
    HostedPage page;
    if (!output)
        return page;
    page.background = Background(output->document);
    if (const GumboNode* object = FindFirst(output->document, GUMBO_TAG_OBJECT, IsFlvPlayer)) {
        // The address can be dereferenced because IsFlvPlayer() accepts only an object that has
        // one. Width and height fall back separately: a width of 400 alone gives 400 x 150.
        page.movie = HostedPage::Movie {
            ReadMovieParameters(*MovieAddress(object)),
            QSize(PixelCount(Attribute(object, "width")).value_or(DefaultObjectSize.width()),
                PixelCount(Attribute(object, "height")).value_or(DefaultObjectSize.height())),
        };
    }
    return page;
}
