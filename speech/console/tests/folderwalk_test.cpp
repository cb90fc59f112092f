/*
 * Checks the folder listing and the recursive folder walk against real directories built under the
 * device root. Tests create the tree with host paths, query it with device paths, and compare
 * names and order as well as counts. The cases centre on what must be left out: links, hidden
 * folders, names that are really paths, and trees too deep for a path buffer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FolderWalk.h"
#include "base/ce_text.h"
#include "testing/device_root.h"

using namespace talk;
namespace fs = std::filesystem;

namespace {

class FolderWalkTest : public ce::testing::DeviceRoot {
protected:
    void Dir(const std::string& rel) { fs::create_directories(Host(rel)); }
    std::vector<std::u16string> Names(CRecordArray& list) {
        std::vector<std::u16string> v;
        for (int i = 0; i < list.GetCount(); ++i) v.push_back(EntryAt(list, i).name);
        return v;
    }
    // The start folder belongs to the result and comes last, after everything below it.
    std::vector<std::u16string> Walk(const char16_t* start) {
        CPathList paths;
        CollectFolderTree(paths, start, 0, 1);
        std::vector<std::u16string> v;
        for (int i = 0; i < paths.GetCount(); ++i) v.push_back(paths.GetAt(i));
        return v;
    }
};

TEST_F(FolderWalkTest, ListsByTheDirectoryBitAndSkipsLinks) {
    Dir("w/b");
    Dir("w/A");
    Dir("w/.hidden");
    Dir("w/ro");
    chmod(Host("w/ro").c_str(), 0555);  // read-only and hidden folders are folders all the same
    Put("w/f.txt", "12345");
    Put("w/.dot", "");
    fs::create_directory_symlink(Host("w/b"), Host("w/linkdir"));
    fs::create_symlink(Host("w/f.txt"), Host("w/linkfile"));
    CRecordArray list(kEntryCapacity);
    // Of the folders made above, .hidden is left out and so is the link to b. The file listing
    // below does include .dot.
    EXPECT_EQ(ListFolders(list, u"\\w", 0, 1), 3);
    EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"A", u"b", u"ro"}));
    EXPECT_EQ(ListFiles(list, u"\\w", 0, 1), 2);
    EXPECT_EQ(Names(list), (std::vector<std::u16string>{u".dot", u"f.txt"}));
    EXPECT_EQ(EntryAt(list, 1).size, 5u);
    EXPECT_EQ(ListFiles(list, u"\\w\\b", 1, 0), -1);  // an empty folder: nothing matches
    EXPECT_EQ(list.GetCount(), 2);                    // and what was listed stays
    EXPECT_EQ(ListFolders(list, u"\\nowhere", 0, 0), -1);
    EXPECT_EQ(FolderHoldsOnlyFolders(u"\\w"), 0);
    // An empty folder passes this check and the one for subfolders, since it holds nothing that
    // could contradict either.
    EXPECT_EQ(FolderHoldsOnlyFolders(u"\\w\\b"), 1);
    EXPECT_EQ(FolderHasNoSubfolders(u"\\w"), 0);
    EXPECT_EQ(FolderHasNoSubfolders(u"\\w\\b"), 1);
    chmod(Host("w/ro").c_str(), 0755);

    WCHAR found[8];
    // Letter case is ignored in the search, but the name returned is spelled as it is on disk.
    EXPECT_EQ(FindFileInFolder(u"\\w", u"F.TXT", found, 8), 1);
    EXPECT_EQ(std::u16string(found), u"f.txt");
    // Room for 4 means three characters and the closing zero. A cut name still counts as found.
    EXPECT_EQ(FindFileInFolder(u"\\w", u"f.txt", found, 4), 1);
    EXPECT_EQ(std::u16string(found), u"f.t");  // cut to its buffer
    // The file behind ..\w\f.txt does exist, so the 0 shows that names containing a path are
    // refused and not merely missing.
    for (const char16_t* bad : {u"..", u"..\\w\\f.txt", u"b\\x", u"b/x", u"", u"."})
        EXPECT_EQ(FindFileInFolder(u"\\w", bad, nullptr, 0), 0) << ce::ToUtf8(bad);
}

TEST_F(FolderWalkTest, WalkGivesChildrenBeforeParentsAndFollowsNoLinks) {
    Dir("t/one/a");
    Dir("t/one/b");
    // Each folder follows its own subfolders, the order a caller needs to delete a tree from the
    // bottom up.
    EXPECT_EQ(Walk(u"\\t\\one"), (std::vector<std::u16string>{u"\\t\\one\\a", u"\\t\\one\\b", u"\\t\\one"}));
    Dir("t/two/x/y");
    Dir("t/two/.hid/z");
    Dir("t/two/w");
    Put("t/two/x/file", "");
    // A link back up would loop for ever if it were followed.
    fs::create_directory_symlink(Host("t/two"), Host("t/two/x/y/up"));
    // Below .hid nothing is listed, so a hidden folder cuts off its whole branch.
    EXPECT_EQ(Walk(u"\\t\\two"), (std::vector<std::u16string>{u"\\t\\two\\w", u"\\t\\two\\x\\y", u"\\t\\two\\x",
                                                             u"\\t\\two"}));
}

TEST_F(FolderWalkTest, DeepPathsEndTheWalkWithWhatWasCollected) {
    Dir("d/a");
    std::string deep = "d/z";
    // Each name is just 9 characters long, but 30 of them with their separators add 300, so it is
    // the whole path that passes the limit.
    for (int i = 0; i < 30; ++i) deep += "/" + std::string(9, char('a' + i % 26));
    Dir(deep);
    std::vector<std::u16string> got = Walk(u"\\d");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], u"\\d\\a");
    // The walk stopped going down before its path passed 255 characters,
    // and the folders it had not finished are not listed.
    for (const auto& p : got) EXPECT_LE(p.size(), 255u);
    // \d\a sorts before z and was complete when the walk stopped. Even the start folder \d is
    // missing, because it is added only after all its children.
    EXPECT_EQ(got.size(), 1u);
}

}  // namespace
