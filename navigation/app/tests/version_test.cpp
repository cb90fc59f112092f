// The version blocks of the built device tree, read as the navigation
// program reads its own for the version pop-up: the first translation pair,
// then that pair's ProductVersion; and each file's own description and name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ce_text.h"
#include "windows.h"

namespace {

// The name serves twice, as the last part of the path that is opened and as the OriginalFilename
// expected inside the file, so its spelling and case must match the version resource exactly.
struct DeviceFile {
    const char16_t* name;
    const char16_t* description;
};

const DeviceFile kFiles[] = {
    {u"tarvik.exe", u"導航程式"},         {u"Talk32.dll", u"國語語音合成程式庫"},
    {u"Bopokey.dll", u"注音輸入程式庫"},  {u"Inkrec.dll", u"手寫辨識程式庫"},
    {u"Penpad.exe", u"手寫輸入板"},       {u"Skinpack.dll", u"介面圖檔程式庫"},
    {u"keyhost.exe", u"啟動與按鍵程式"},  {u"platform.so", u"系統平台程式庫"},
};

std::u16string DevicePath(const char16_t* name) { return std::u16string(u"\\SDMMC\\tarvik\\") + name; }

// One string of the block's first translation, or nothing.
bool Query(const std::vector<BYTE>& block, const char16_t* key, std::u16string& out) {
    // VerQueryValue points p into the block itself, so the block must outlive each use of p. A
    // translation is two 16-bit words, language then code page; under 4 bytes there is no whole
    // pair to read.
    void* p = nullptr;
    UINT len = 0;
    if (!VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &p, &len) || len < 4) return false;
    WORD lang, page;
    std::memcpy(&lang, p, 2);
    std::memcpy(&page, static_cast<BYTE*>(p) + 2, 2);
    WCHAR sub[80];
    // The string table is named by the pair in hexadecimal: language 0x0404 and code page 950
    // (0x03b6) give \StringFileInfo\040403b6\ProductVersion. The fixed part takes 25 characters,
    // so with the terminator a key of up to 54 fits.
    swprintf(sub, u"\\StringFileInfo\\%04x%04x\\%s", lang, page, key);
    if (!VerQueryValue(block.data(), sub, &p, &len) || !p) return false;
    // Copied up to its terminator, so the text no longer depends on the block.
    out = static_cast<const WCHAR*>(p);
    return true;
}

}  // namespace

TEST(DeviceVersion, EveryProgramAndLibraryCarriesTheProductVersionAndItsOwnDescription) {
    const std::u16string product = ce::FromUtf8(CE_PRODUCT_VERSION);
    for (const DeviceFile& f : kFiles) {
        SCOPED_TRACE(ce::ToUtf8(f.name));
        const std::u16string path = DevicePath(f.name);
        DWORD handle = 1;
        DWORD size = GetFileVersionInfoSize(path.c_str(), &handle);
        // A failed ASSERT ends the whole test, leaving later files unchecked; a failed EXPECT goes
        // on to the next check.
        ASSERT_GT(size, 0u);
        std::vector<BYTE> block(size);
        ASSERT_TRUE(GetFileVersionInfo(path.c_str(), handle, size, block.data()));

        void* p = nullptr;
        UINT len = 0;
        ASSERT_TRUE(VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &p, &len));
        // Exactly one pair, so the first translation that Query takes is the only one.
        ASSERT_EQ(len, 4u);
        WORD lang, page;
        std::memcpy(&lang, p, 2);
        std::memcpy(&page, static_cast<BYTE*>(p) + 2, 2);
        EXPECT_EQ(lang, 0x0404);  // traditional Chinese (Taiwan)
        EXPECT_EQ(page, 950);

        std::u16string text;
        ASSERT_TRUE(Query(block, u"ProductVersion", text));
        EXPECT_EQ(text, product);
        ASSERT_TRUE(Query(block, u"FileVersion", text));
        EXPECT_EQ(text, product);
        ASSERT_TRUE(Query(block, u"FileDescription", text));
        EXPECT_EQ(text, f.description);
        ASSERT_TRUE(Query(block, u"OriginalFilename", text));
        EXPECT_EQ(text, f.name);
        ASSERT_TRUE(Query(block, u"ProductName", text));
        EXPECT_EQ(text, u"Wayfen");

        VS_FIXEDFILEINFO* fixed = nullptr;
        ASSERT_TRUE(VerQueryValue(block.data(), u"\\", reinterpret_cast<void**>(&fixed), &len));
        ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
        // Each DWORD packs two 16-bit parts, the higher-ranking one in the upper half: major 2,
        // minor 5 would be 0x00020005.
        EXPECT_EQ(fixed->dwProductVersionMS, DWORD(CE_PRODUCT_VERSION_MAJOR << 16 | CE_PRODUCT_VERSION_MINOR));
        EXPECT_EQ(fixed->dwProductVersionLS, DWORD(CE_PRODUCT_VERSION_PATCH << 16 | CE_PRODUCT_VERSION_TWEAK));
        EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
        EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
    }
}

TEST(DeviceVersion, DataFilesOfTheTreeHaveNone) {
    // The pop-up then stays away rather than show a version of nothing.
    for (const char16_t* name : {u"Config.ini", u"MapData.dat", u"B5U_NE_96.P8"}) {
        SCOPED_TRACE(ce::ToUtf8(name));
        const std::u16string path = DevicePath(name);
        // The file must exist first, as a missing one would also report size 0 and pass the next
        // check for the wrong reason.
        ASSERT_NE(GetFileAttributes(path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), nullptr), 0u);
    }
}
