#include "pad_recognizer.h"

#include <cstdlib>
#include <cstring>

#include "base/ce_text.h"
#include "windows.h"

namespace penpad {

Recognizer& TheRecognizer() {
    static Recognizer r;
    return r;
}

namespace {

void Refuse(Recognizer& r, const std::string& why) {
    r.problem = why;
    r.ready = 0;
    ce::DebugLog("Penpad: handwriting recognition is off: %s", why.c_str());
}

std::string Utf8(const std::u16string& s) { return ce::ToUtf8(s); }

// Reads the whole file; false unless every byte of it arrived.
bool ReadWhole(const std::u16string& path, Recognizer& r) {
    HANDLE f = CreateFile(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        Refuse(r, "the recognition data " + Utf8(path) + " cannot be opened");
        return false;
    }
    DWORD high = 0;
    DWORD size = GetFileSize(f, &high);
    bool ok = false;
    if (size == INVALID_FILE_SIZE || high != 0 || size == 0) {
        Refuse(r, "the recognition data " + Utf8(path) + " is empty or too large");
    } else if (!(r.image = static_cast<uint8_t*>(std::malloc(size)))) {
        Refuse(r, "no memory for the recognition data");
    } else {
        DWORD got = 0;
        if (!ReadFile(f, r.image, size, &got, nullptr) || got != size) {
            Refuse(r, "the recognition data " + Utf8(path) + " could not be read whole");
        } else {
            r.imageSize = size;
            ok = true;
        }
    }
    CloseHandle(f);
    if (!ok) {
        std::free(r.image);
        r.image = nullptr;
    }
    return ok;
}

}  // namespace

void LoadRecognizer(Recognizer& r, const std::u16string& folder) {
    UnloadRecognizer(r);
    r.problem.clear();
    std::u16string lib = folder + u"\\Inkrec.DLL";
    r.library = LoadLibrary(lib.c_str());
    if (r.library) {
        r.initialize = reinterpret_cast<decltype(r.initialize)>(GetProcAddress(r.library, "FA_Initialize"));
        r.recognize = reinterpret_cast<decltype(r.recognize)>(GetProcAddress(r.library, "FA_Recognize"));
    }
    if (!r.initialize || !r.recognize) {
        Refuse(r, r.library ? "the recogniser " + Utf8(lib) + " lacks FA_Initialize or FA_Recognize"
                            : "the recogniser " + Utf8(lib) + " cannot be loaded");
        if (r.library) FreeLibrary(r.library);
        r.library = nullptr;
        r.initialize = nullptr;
        r.recognize = nullptr;
        return;
    }
    r.initializeEx = reinterpret_cast<decltype(r.initializeEx)>(GetProcAddress(r.library, "FA_InitializeEx"));
    r.recognizeEx = reinterpret_cast<decltype(r.recognizeEx)>(GetProcAddress(r.library, "FA_RecognizeEx"));

    bool read = ReadWhole(folder + u"\\B5U_NE_96.P8", r);
    // The library hears of a missing image too (a null image), as it expects.
    uint16_t size = r.initializeEx ? r.initializeEx(r.image, r.imageSize) : r.initialize(r.image);
    if (!read) return;
    if (size == 0) {
        Refuse(r, "the recognition data is damaged (the recogniser refused it)");
        return;
    }
    r.work = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!r.work) {
        Refuse(r, "no memory for the recogniser's work buffer");
        return;
    }
    r.workSize = size;
    r.ready = 1;
}

void UnloadRecognizer(Recognizer& r) {
    std::free(r.image);
    std::free(r.work);
    r.image = nullptr;
    r.work = nullptr;
    r.imageSize = r.workSize = 0;
    r.ready = 0;
    if (r.library) FreeLibrary(r.library);
    r.library = nullptr;
    r.initialize = nullptr;
    r.recognize = nullptr;
    r.initializeEx = nullptr;
    r.recognizeEx = nullptr;
}

uint16_t Recognize(Recognizer& r, const int16_t* ink, uint32_t cells, FA_Result* result, uint16_t mask) {
    if (!r.ready) return 0;
    std::memset(result, 0, sizeof *result);
    uint16_t n = r.recognizeEx ? r.recognizeEx(r.work, r.workSize, ink, cells, result, mask)
                               : r.recognize(r.work, ink, result, mask);
    if (n > FA_MAX_CANDIDATES) n = FA_MAX_CANDIDATES;
    if (result->count < n) n = result->count;
    return n;
}

}  // namespace penpad
