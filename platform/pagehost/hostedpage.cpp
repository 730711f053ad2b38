#include "platform/pagehost/hostedpage.h"

#include "platform/base/filenamecodec.h"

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
// would turn every stray byte into U+FFFD and every CR or CR LF into LF. So the
// page crosses the parser with private-use characters standing in for them:
// stray byte b as U+10FE00 + b (b >= 0x80); a CR keeps its place and is
// followed by U+10FE0D, so the LF the parser leaves is known to have been a CR;
// a character of that range the page really holds is preceded by U+10FE00, so
// it is never mistaken for one of the others. The parser also turns control
// characters and noncharacters into U+FFFD: each of those crosses as its UTF-8
// bytes, every byte b as U+10FE00 + b.
constexpr char32_t CarrierBase = 0x10FE00;
constexpr char32_t CarrierEscape = CarrierBase;
constexpr char32_t CarriedCr = CarrierBase + '\r';

bool IsCarrier(char32_t codePoint)
{
    return codePoint >= CarrierBase && codePoint <= CarrierBase + 0xFF;
}

// What the parser would replace by U+FFFD (NUL aside, which no name holds).
bool IsReplacedByParser(char32_t c)
{
    return (c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || (c >= 0x7F && c <= 0x9F)
        || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

void Append(QString& text, char32_t codePoint)
{
    if (QChar::requiresSurrogates(codePoint)) {
        text += QChar(QChar::highSurrogate(codePoint));
        text += QChar(QChar::lowSurrogate(codePoint));
    } else {
        text += QChar(char16_t(codePoint));
    }
}

// The code point at text[i] and how many units it takes; a lone surrogate
// stands for itself.
char32_t CodePointAt(const QString& text, qsizetype i, int* units)
{
    const char16_t unit = text.at(i).unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
    }
    *units = 1;
    return unit;
}

QByteArray CarryBytes(const QByteArray& html)
{
    const QString text = DecodeFileName(html);
    QString carried;
    carried.reserve(text.size() + text.size() / 8);
    int units = 0;
    for (qsizetype i = 0; i < text.size(); i += units) {
        const char32_t c = CodePointAt(text, i, &units);
        if (units == 1 && c >= 0xDC80 && c <= 0xDCFF) {
            Append(carried, CarrierBase + (c - 0xDC00));
        } else if (c == '\r') {
            carried += QLatin1Char('\r');
            Append(carried, CarriedCr);
        } else if (IsReplacedByParser(c)) {
            for (const char byte : QString(text.sliced(i, units)).toUtf8())
                Append(carried, CarrierBase + uchar(byte));
        } else {
            if (IsCarrier(c))
                Append(carried, CarrierEscape);
            Append(carried, c);
        }
    }
    return carried.toUtf8();
}

QString RestoreBytes(const QString& text)
{
    QString restored;
    restored.reserve(text.size());
    int units = 0;
    for (qsizetype i = 0; i < text.size(); i += units) {
        const char32_t c = CodePointAt(text, i, &units);
        const bool last = i + units >= text.size();
        int nextUnits = 0;
        const char32_t next = last ? 0 : CodePointAt(text, i + units, &nextUnits);
        if (c == CarrierEscape && !last) {
            Append(restored, next);
            units += nextUnits;
        } else if (c == '\n' && next == CarriedCr) {
            restored += QLatin1Char('\r');
            units += nextUnits;
        } else if (IsCarrier(c) && c >= CarrierBase + 0x80) {
            restored += QChar(char16_t(0xDC00 + (c - CarrierBase)));
        } else if (IsCarrier(c) && c != CarrierBase && c != CarriedCr) {
            restored += QChar(char16_t(c - CarrierBase));
        } else {
            Append(restored, c);
        }
    }
    return restored;
}

std::optional<QString> Attribute(const GumboNode* element, const char* name)
{
    const GumboAttribute* attribute = gumbo_get_attribute(&element->v.element.attributes, name);
    if (attribute == nullptr)
        return std::nullopt;
    // A carried character came back as one stray byte per UTF-8 byte; joined
    // again, those bytes are that character.
    return DecodeFileName(EncodeFileName(RestoreBytes(QString::fromUtf8(attribute->value))));
}

bool IsElement(const GumboNode* node, GumboTag tag)
{
    return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag;
}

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
    if (std::optional<QString> data = Attribute(object, "data"))
        return data;
    const GumboVector& children = object->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (!IsElement(child, GUMBO_TAG_PARAM))
            continue;
        if (Attribute(child, "name").value_or(QString()).compare(QLatin1String("movie"), Qt::CaseInsensitive) == 0)
            return Attribute(child, "value");
    }
    return std::nullopt;
}

bool NamesMovieFile(const QString& address)
{
    const qsizetype question = address.indexOf(QLatin1Char('?'));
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
    for (; i < trimmed.size() && trimmed.at(i) >= QLatin1Char('0') && trimmed.at(i) <= QLatin1Char('9'); ++i)
        value = qMin<qint64>(value * 10 + trimmed.at(i).digitValue(), QWIDGETSIZE_MAX);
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
    return color.isValid() && color.alpha() == 255 ? color : QColor(Qt::white);
}

} // namespace

HostedPage ReadHostedPage(const QByteArray& bytes)
{
    const QByteArray html = CarryBytes(bytes);
    const std::unique_ptr<GumboOutput, GumboOutputDeleter> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), static_cast<size_t>(html.size())));
    HostedPage page;
    if (!output)
        return page;
    page.background = Background(output->document);
    if (const GumboNode* object = FindFirst(output->document, GUMBO_TAG_OBJECT, IsFlvPlayer)) {
        page.movie = HostedPage::Movie {
            ReadMovieParameters(*MovieAddress(object)),
            QSize(PixelCount(Attribute(object, "width")).value_or(DefaultObjectSize.width()),
                PixelCount(Attribute(object, "height")).value_or(DefaultObjectSize.height())),
        };
    }
    return page;
}
