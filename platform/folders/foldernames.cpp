#include "platform/folders/foldernames.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// What QString::compare ignoring case compares, one value per UTF-16 unit:
// the unit case-folded, and for the second half of a surrogate pair the whole
// character case-folded. Folding each name once, instead of in every
// comparison, makes sorting a big folder several times faster.
void AppendFolded(const QString& name, std::vector<char32_t>& folded)
{
    char16_t last = 0;
    for (const QChar unit : name) {
        char32_t character = unit.unicode();
        if (QChar::isLowSurrogate(character) && QChar::isHighSurrogate(last))
            character = QChar::surrogateToUcs4(last, unit.unicode());
        last = unit.unicode();
        folded.push_back(QChar::toCaseFolded(character));
    }
}

} // namespace

QString CannotOpenFolderText(const QString& folder, int error)
{
    return QStringLiteral("Cannot open folder %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(error)));
}

void SortIgnoringCase(QStringList& names)
{
    std::vector<char32_t> folded;
    std::vector<qsizetype> starts;
    starts.reserve(names.size() + 1);
    for (const QString& name : names) {
        starts.push_back(qsizetype(folded.size()));
        AppendFolded(name, folded);
    }
    starts.push_back(qsizetype(folded.size()));

    // Each entry carries where its key is, so a comparison reads only the
    // two keys.
    struct Entry {
        const char32_t* key;
        qsizetype length;
        qsizetype row;
    };
    std::vector<Entry> order;
    order.reserve(names.size());
    for (qsizetype row = 0; row < names.size(); ++row)
        order.push_back({folded.data() + starts[row], starts[row + 1] - starts[row], row});
    std::sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
        const int byFolded = std::u32string_view(a.key, size_t(a.length)).compare(std::u32string_view(b.key, size_t(b.length)));
        return byFolded != 0 ? byFolded < 0 : names[a.row] < names[b.row];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const Entry& entry : order)
        sorted.append(names[entry.row]);
    names = std::move(sorted);
}
