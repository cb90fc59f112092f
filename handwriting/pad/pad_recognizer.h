// The pad's binding of the recogniser library: the library is found in the
// program folder at run time, the recognition data image is read whole and
// kept unchanged for the library, and the work buffer has the size the
// library asks for. Recognition runs only when all of that succeeded.
#pragma once

#include <cstdint>
#include <string>

#include "inkrec.h"

namespace penpad {

struct Recognizer {
    HMODULE library = nullptr;
    uint16_t (*initialize)(const void*) = nullptr;
    uint16_t (*recognize)(void*, const int16_t*, FA_Result*, uint16_t) = nullptr;
    // The checked entries, used when the library has them: only they can
    // check the image and the ink against their real sizes.
    uint16_t (*initializeEx)(const void*, uint32_t) = nullptr;
    uint16_t (*recognizeEx)(void*, uint32_t, const int16_t*, uint32_t, FA_Result*, uint16_t) = nullptr;
    uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    uint8_t* work = nullptr;
    uint32_t workSize = 0;
    int ready = 0;
    // Why recognition cannot run (empty when ready), for the log and tests.
    std::string problem;
};

// The one binding of the program.
Recognizer& TheRecognizer();

// Binds "Inkrec.DLL" and reads "B5U_NE_96.P8", both from folder (a device
// path without trailing backslash). Never fails loudly: a missing or damaged
// part leaves the binding not ready, with the reason logged.
void LoadRecognizer(Recognizer& r, const std::u16string& folder);
void UnloadRecognizer(Recognizer& r);
// Recognises the ink (cells in use given); the candidate count, 0 when not
// ready or nothing was found.
uint16_t Recognize(Recognizer& r, const int16_t* ink, uint32_t cells, FA_Result* result, uint16_t mask);

}  // namespace penpad
