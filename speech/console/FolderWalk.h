// Folder listing and the folder-tree walk of the console's file tools.
// Folders are told by the directory bit; symbolic links are never listed or
// followed; names are copied only when they fit their fields.
#pragma once

#include "PtrArray.h"
#include "base/ce_types.h"

namespace talk {

inline constexpr int kEntryNameChars = 220;
inline constexpr int kWalkPathChars = 255;
inline constexpr int kEntryCapacity = 25000;
inline constexpr int kWalkLevels = 1000;

// One 884-byte folder entry record.
struct DirEntry {
    uint32_t size;
    WCHAR name[kEntryNameChars];
    WCHAR sortName[kEntryNameChars];
};
static_assert(sizeof(DirEntry) == 884, "a folder entry is 884 bytes");
DirEntry EntryAt(CRecordArray& list, int index);

// The folder paths a walk collects; it owns its strings.
class CPathList : public CPtrList<WCHAR> {
public:
    ~CPathList() override { Clear(); }
    int Add(const WCHAR* path);
    void Clear();
};

int FindFileInFolder(const WCHAR* folder, const WCHAR* name, WCHAR* found, int foundSize);
int FolderHoldsOnlyFolders(const WCHAR* folder);
int FolderHasNoSubfolders(const WCHAR* folder);
// Entries listed, -1 when nothing matches.
int ListFolders(CRecordArray& list, const WCHAR* folder, int append, int sort);
int ListFiles(CRecordArray& list, const WCHAR* folder, int append, int sort);
// Every folder below start and start itself, children before their parent.
void CollectFolderTree(CPathList& paths, const WCHAR* start, int append, int sort);

// A name of one entry: not empty, no separator, no "." or ".." alone.
bool IsPlainName(const WCHAR* name);

}  // namespace talk
