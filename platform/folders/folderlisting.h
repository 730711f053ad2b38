#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <atomic>

#include <dirent.h>

// One folder's names of one kind, read straight from readdir() in as many
// steps as the caller likes, so that a big folder can be opened here and read
// to its end elsewhere. A name is looked at first and the file's type only
// for names that pass: in a folder of many files, most are never stat()ed.
// Hidden names (starting with ".") are left out.
class FolderListing {
public:
    enum class Kind {
        Subfolders, // symbolic links to folders included
        FlvFiles, // files or links to files, names ending in ".flv" in any case
    };

    // Opens the folder; one that cannot be opened raises AppError
    // "Cannot open folder <folder>: <system reason>".
    FolderListing(const QString& folder, Kind kind);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Reads up to maxEntries more directory entries (each counts, wanted or
    // not), or to the end for -1, stopping early once *stop turns true. True
    // when the end has been reached. A read error raises AppError as above.
    bool read(qsizetype maxEntries, const std::atomic_bool* stop = nullptr);
    // The names found so far, decoded and sorted ignoring letter case.
    QStringList sortedNames() const;

private:
    QString m_folder;
    Kind m_kind;
    DIR* m_dir;
    QByteArrayList m_names;
};
