#include "EngineSettings.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>
#include <algorithm>

#include "base/ce_debug.h"
#include "base/ce_text.h"
#include "kernel/ce_kernel.h"

namespace talk {
namespace {

std::mutex g_hookMutex;
RegistryHook g_registry;
std::function<void(const std::string&)> g_messageHook;

bool ReadValue(int root, const char* name, char* buf, size_t size) {
    if (!buf || size == 0) return false;
    buf[0] = 0;
    RegistryHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_registry;
    }
    std::string value;
    if (hook) {
        if (!hook(root, name, value)) return false;
    } else {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, u"Software\\Kestrova\\IME\\Parlo32", 0,
                          KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        // The value's size is passed in bytes: half of what the caller holds
        // in wide characters, so the Big5 copy always fits.
        std::vector<WCHAR> wide(size + 1, 0);
        DWORD bytes = DWORD(size * sizeof(WCHAR) / 2), type = 0;
        std::u16string wname = ce::FromBig5(name);
        LONG r = RegQueryValueExW(key, wname.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(wide.data()), &bytes);
        RegCloseKey(key);
        if (r != ERROR_SUCCESS || type != REG_SZ) return false;
        wide[std::min<size_t>(bytes / sizeof(WCHAR), size)] = 0;
        value = ce::ToBig5(wide.data());
    }
    size_t n = std::min(value.size(), size - 1);
    std::memcpy(buf, value.data(), n);
    buf[n] = 0;
    return true;
}

const std::map<int, const char*>& Utf8Messages() {
    static const std::map<int, const char*> m = {
        {100, "字轉音"},
        {101, "自然聲音模組"},
        {102, "記憶體不足"},
        {110, "\n\r* 略語辭典 %s 讀取中 ..."},
        {111, "\n\r第 %2d 行：奇怪的略語鍵或少空一格的略語"},
        {112, "\n\r第 %2d 行：奇怪的略語鍵 %s"},
        {113, "\n\r第 %2d 行：略語長度超過 255 字元"},
        {120, "主資料檔與語意樹檔不符\n"},
        {121, "主資料檔與破音字表檔不符\n"},
        {122, "主資料檔與語境樹表檔不符\n"},
        {130, "同音字表讀取失敗\n"},
        {131, "語境樹讀取失敗\n"},
        {132, "主資料庫讀取失敗 %lu/%lu\n"},
        {140, "語境樹檔 %s 開啟失敗"},
        {141, "失敗\n"},
        {150, "語境樹配置失敗\n"},
        {160, "載入 TABLE 失敗"},
        {170, "\n\r*『輔助辭典』僅供線上使用，不回存\n\r"},
        {180, "*『輔助辭典』%s 無法開啟為寫入狀態，以 %s 取代\n\r"},
        {200, "無法建立主控程式！"},
        {201, "無法開啟語音索引檔"},
        {202, "無法配置語音索引記憶體"},
        {203, "讀取語音索引記錄失敗"},
        {204, "無法開啟語音資料檔"},
        {205, "無法配置語音資料記憶體"},
        {206, "讀取語音資料記錄失敗"},
        {207, "不合法的指定設備資源 ID 值"},
        {208, "指定的設備資源正在使用中"},
        {209, "無法鎖定記憶體"},
        {210, "無法開啟不明之設備資源"},
        {211, "無法開啟語音設備資源"},
        {212, "自然語音模組啟動失敗"},
        {213, "來源檔案開啟失敗"},
        {214, "目的檔案建立失敗"},
    };
    return m;
}

}  // namespace

void SetRegistryHook(RegistryHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_registry = std::move(hook);
}

bool RegReadEngineString(const char* name, char* buf, size_t size) { return ReadValue(0, name, buf, size); }
bool RegReadMachineString(const char* name, char* buf, size_t size) { return ReadValue(1, name, buf, size); }

int RegReadEngineInt(const char* name, int def) {
    char buf[80] = {};
    if (!RegReadEngineString(name, buf, 40) || buf[0] == 0) return def;
    long v = 0;
    for (const char* p = buf; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > 1000000) break;
    }
    return int(v);
}

const char* GetEngineMessage(int id) {
    static const std::map<int, std::string> big5 = [] {
        std::map<int, std::string> m;
        for (auto& [k, v] : Utf8Messages()) m[k] = ce::ToBig5(ce::FromUtf8(v));
        return m;
    }();
    auto it = big5.find(id);
    return it == big5.end() ? "" : it->second.c_str();
}

void SetMessageHook(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_messageHook = std::move(hook);
}

void ShowEngineMessage(const char* big5) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_messageHook;
    }
    std::string text = big5 ? big5 : "";
    // The engine runs inside the navigation program's voice thread: a modal
    // box there would stop the guidance, so the message goes to the log.
    ce::DebugLog("%s: %s", ce::ToUtf8(ce::FromBig5(GetEngineMessage(101))).c_str(),
                 ce::ToUtf8(ce::FromBig5(text)).c_str());
    if (hook) hook(text);
}

CWideString::CWideString(const char* big5) {
    std::u16string w = ce::FromBig5(big5 ? big5 : "");
    m_p = new (std::nothrow) WCHAR[w.size() + 1];
    if (m_p) std::memcpy(m_p, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
}

CNarrowString::CNarrowString(const WCHAR* wide) {
    std::string n = wide ? ce::ToBig5(wide) : std::string();
    m_p = new (std::nothrow) char[n.size() + 1];
    if (m_p) std::memcpy(m_p, n.c_str(), n.size() + 1);
}

}  // namespace talk
