#include "platform/folderreader.h"

#include "platform/folderlisting.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>
#include <vector>

namespace {

QStringList ReadNames(const QString& folder, FolderListing::Kind kind)
{
    FolderListing listing(folder, kind);
    listing.read(-1);
    return listing.sortedNames();
}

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

QStringList ReadSubfolderNames(const QString& folder)
{
    return ReadNames(folder, FolderListing::Kind::Subfolders);
}

QStringList ReadFlvFileNames(const QString& folder)
{
    return ReadNames(folder, FolderListing::Kind::FlvFiles);
}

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
    const auto key = [&](qsizetype row) {
        return std::u32string_view(folded.data() + starts[row], size_t(starts[row + 1] - starts[row]));
    };

    std::vector<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byFolded = key(a).compare(key(b));
        return byFolded != 0 ? byFolded < 0 : names[a] < names[b];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype row : order)
        sorted.append(names[row]);
    names = std::move(sorted);
}
