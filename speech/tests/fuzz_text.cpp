// Any bytes through the normaliser, the Zhuyin parser and the rule-block
// reader: nothing may read or write outside its buffers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/RuleBlock.h"
#include "engine/SyllableCodec.h"
#include "engine/TextNormalizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string z = text.substr(0, text.find('\0'));
    talk::CodeOverrideList ov;
    std::string out = talk::NormalizeText(z, ov);
    if (out.size() > talk::kNormalizedMax || ov.count > talk::CodeOverrideList::kMax) __builtin_trap();
    uint16_t codes[9];
    talk::ParseZhuyin(z.c_str(), codes, 8);
    uint8_t buf[talk::kRuleBufferSize];
    size_t n = talk::RuleBlockSize(data, size);
    if (n) talk::ExpandRuleBlock(buf, data, n, 1);
    return 0;
}
