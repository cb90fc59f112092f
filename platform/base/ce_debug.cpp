/*
 * Takes wide, narrow and printf-style messages and passes them as narrow text to Emit, which picks
 * one destination for each, checking the sink first and then the environment afresh.
 */
#include "ce_debug.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "ce_text.h"

namespace {
std::atomic<void (*)(const std::string&)> g_sink{nullptr};
std::mutex g_fileMutex;

void Emit(const std::string& utf8) {
    if (auto s = g_sink.load()) {
        s(utf8);
        return;
    }
    if (const char* path = std::getenv("CE_DEBUGLOG")) {
        std::lock_guard<std::mutex> l(g_fileMutex);
        if (FILE* f = std::fopen(path, "a")) {
            std::fwrite(utf8.data(), 1, utf8.size(), f);
            std::fclose(f);
        }
        // Returns even when the file could not be opened; such a message is dropped, not sent to
        // standard error.
        return;
    }
    if (std::getenv("CE_DEBUG")) {
        std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    }
}
}  // namespace

extern "C" void OutputDebugStringW(LPCWSTR text) {
    if (text) Emit(ce::ToUtf8(text));
}
extern "C" void OutputDebugStringA(LPCSTR text) {
    if (text) Emit(text);
}

namespace ce {
void SetDebugSink(void (*sink)(const std::string&)) { g_sink = sink; }
void DebugLog(const char* fmt, ...) {
    // Longer text is cut to 1023 bytes, and the newline is added after the cut.
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::string s(buf);
    if (s.empty() || s.back() != '\n') s.push_back('\n');
    Emit(s);
}
}  // namespace ce
