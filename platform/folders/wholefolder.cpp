/*
 * Reads a folder from opening to sorted names in one blocking call.
 */
#include "platform/folders/wholefolder.h"

#include "platform/folders/folderlisting.h"

namespace {

QStringList ReadNames(const QString& folder, FolderListing::Kind kind)
{
    FolderListing listing(folder, kind);
    // Without a limit or a stop flag this returns only at the end or throws, so its result needs
    // no check.
    listing.read(-1);
    return listing.sortedNames();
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
