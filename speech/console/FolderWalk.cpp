#include "FolderWalk.h"

#include <cstring>
#include <string>

#include "StrUtil.h"
#include "base/ce_text.h"
#include "kernel/ce_file.h"

namespace talk {
namespace {

size_t Len(const WCHAR* s) { return s ? WStrLen(s) : 0; }

std::u16string PatternOf(const WCHAR* folder) {
    std::u16string p = folder ? folder : u"";
    if (p.empty()) return u"*.*";
    return p + u"\\*.*";
}

bool IsFolder(const WIN32_FIND_DATA& fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsLink(const WIN32_FIND_DATA& fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Calls fn for each entry of the folder; false when nothing matched.
template <typename Fn>
bool ForEachEntry(const WCHAR* folder, Fn fn) {
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(PatternOf(folder).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    do {
        if (!fn(fd)) break;
    } while (FindNextFile(h, &fd));
    FindClose(h);
    return true;
}

int CompareEntries(const void* a, const void* b) {
    const auto* x = static_cast<const uint8_t*>(a) + 4 + kEntryNameChars * 2;
    const auto* y = static_cast<const uint8_t*>(b) + 4 + kEntryNameChars * 2;
    WCHAR p[kEntryNameChars], q[kEntryNameChars];
    std::memcpy(p, x, sizeof p);
    std::memcpy(q, y, sizeof q);
    return _wcsicmp(p, q);
}

int List(CRecordArray& list, const WCHAR* folder, int append, int sort, bool folders) {
    if (!append) list.SetCount(0);
    bool any = ForEachEntry(folder, [&](const WIN32_FIND_DATA& fd) {
        if (IsLink(fd) || IsFolder(fd) != folders) return true;
        size_t n = Len(fd.cFileName);
        if (n == 0 || n >= size_t(kEntryNameChars)) return true;
        if (folders && fd.cFileName[0] == u'.') return true;
        if (list.GetCount() >= list.GetCapacity()) return false;
        DirEntry e{};
        e.size = fd.nFileSizeLow;
        std::memcpy(e.name, fd.cFileName, n * sizeof(WCHAR));
        std::memcpy(e.sortName, fd.cFileName, n * sizeof(WCHAR));
        list.Push(&e);
        return true;
    });
    if (!any) return -1;
    if (sort) list.Sort(CompareEntries);
    return list.GetCount();
}

}  // namespace

DirEntry EntryAt(CRecordArray& list, int index) {
    DirEntry e;
    list.GetAt(index, &e);
    return e;
}

int CPathList::Add(const WCHAR* path) {
    size_t n = Len(path);
    auto* copy = static_cast<WCHAR*>(HeapAllocZero((n + 1) * sizeof(WCHAR)));
    if (!copy) return 0;
    std::memcpy(copy, path, n * sizeof(WCHAR));
    if (!Append(copy)) {
        HeapFree(copy);
        return 0;
    }
    return 1;
}

void CPathList::Clear() {
    for (int i = 0; i < GetCount(); ++i) HeapFree(GetAt(i));
    Free();
    m_capacity = 0;
    m_blockSize = 0;
}

bool IsPlainName(const WCHAR* name) {
    if (!name || !*name) return false;
    for (const WCHAR* p = name; *p; ++p)
        if (*p == u'\\' || *p == u'/' || *p == u':') return false;
    return !(name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0)));
}

int FindFileInFolder(const WCHAR* folder, const WCHAR* name, WCHAR* found, int foundSize) {
    if (!IsPlainName(name)) return 0;
    std::u16string path = folder && *folder ? std::u16string(folder) + u"\\" + name : std::u16string(name);
    if (path.size() > size_t(kWalkPathChars)) return 0;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(path.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    FindClose(h);
    if (found && foundSize > 0) {
        size_t n = std::min(Len(fd.cFileName), size_t(foundSize - 1));
        std::memcpy(found, fd.cFileName, n * sizeof(WCHAR));
        found[n] = 0;
    }
    return 1;
}

int FolderHoldsOnlyFolders(const WCHAR* folder) {
    int result = 1;
    ForEachEntry(folder, [&](const WIN32_FIND_DATA& fd) {
        if (!IsFolder(fd) || IsLink(fd)) {
            result = 0;
            return false;
        }
        return true;
    });
    return result;
}

int FolderHasNoSubfolders(const WCHAR* folder) {
    int result = 1;
    ForEachEntry(folder, [&](const WIN32_FIND_DATA& fd) {
        if (IsFolder(fd) && !IsLink(fd) && fd.cFileName[0] != u'.') {
            result = 0;
            return false;
        }
        return true;
    });
    return result;
}

int ListFolders(CRecordArray& list, const WCHAR* folder, int append, int sort) {
    return List(list, folder, append, sort, true);
}

int ListFiles(CRecordArray& list, const WCHAR* folder, int append, int sort) {
    return List(list, folder, append, sort, false);
}

void CollectFolderTree(CPathList& paths, const WCHAR* start, int append, int sort) {
    struct Level {
        int next, walkLen, secondLen;
    };
    auto* levels = static_cast<Level*>(HeapAllocZero(sizeof(Level) * kWalkLevels));
    if (!levels) return;
    if (!append) paths.Clear();
    CRecordArray entries(kEntryCapacity);
    size_t startLen = Len(start);
    if (startLen > size_t(kWalkPathChars)) {
        HeapFree(levels);
        return;
    }
    std::u16string walk(start ? start : u""), second = walk;
    // The spelling of the start folder as its folder lists it.
    if (!walk.empty() && IsPlainName(walk.c_str()) && ListFolders(entries, u"", 0, 0) > 0) {
        for (int i = 0; i < entries.GetCount(); ++i) {
            DirEntry e = EntryAt(entries, i);
            if (_wcsicmp(e.name, walk.c_str()) == 0) second = e.name;
        }
    }
    int level = 0;
    bool ended = false;
    while (!ended) {
        ListFolders(entries, walk.c_str(), 0, sort);
        bool down = false;
        for (int i = levels[level].next; i < entries.GetCount(); ++i) {
            DirEntry e = EntryAt(entries, i);
            size_t n = Len(e.name);
            if (level + 1 >= kWalkLevels || second.size() + n + 2 > size_t(kWalkPathChars)) {
                ended = true;  // too deep or too long: the walk ends here
                break;
            }
            size_t oldWalk = walk.size(), oldSecond = second.size();
            if (!walk.empty()) walk += u'\\';
            if (!second.empty()) second += u'\\';
            walk += e.name;
            second += e.name;
            if (FolderHasNoSubfolders(walk.c_str())) {
                paths.Add(walk.c_str());
                walk.resize(oldWalk);
                second.resize(oldSecond);
                continue;
            }
            levels[level] = Level{i + 1, int(oldWalk), int(oldSecond)};
            ++level;
            levels[level].next = 0;
            down = true;
            break;
        }
        if (ended || down) continue;
        levels[level].next = 0;
        if (!walk.empty() && !second.empty()) paths.Add(walk.c_str());
        if (level == 0) break;
        --level;
        walk.resize(size_t(levels[level].walkLen));
        second.resize(size_t(levels[level].secondLen));
    }
    HeapFree(levels);
}

}  // namespace talk
