#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace brivane::test {

// Watches the folders the process forces to disk. A test program that uses this gets an
// fsync() of its own that notes every folder it is called on (its path and the names in
// it at that moment) and then calls the system's.
class SyncedFolders
{
public:
    struct Folder {
        QString path;
        QStringList entries;
    };

    static void clear();
    [[nodiscard]] static QList<Folder> all();
};

} // namespace brivane::test
