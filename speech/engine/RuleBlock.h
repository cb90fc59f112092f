// Context rules of a reading: the stored forms in the extra data of the
// lexicon and their expansion into the form the evaluation walks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talk {

inline constexpr size_t kRuleBufferSize = 2048;

// Size of a stored block (0 when it does not fit in `avail` bytes).
size_t RuleBlockSize(const uint8_t* block, size_t avail);
// Size of one element, one group (compact or expanded) and one expanded rule;
// 0 when it runs past `avail`.
size_t RuleElementSize(const uint8_t* e, size_t avail);
size_t RuleGroupSize(const uint8_t* g, size_t avail);
size_t RuleSize(const uint8_t* r, size_t avail);
// Expands a stored block into `out` (kRuleBufferSize bytes): byte 0 holds the
// number of rules in bits 4-7, then the rules with expanded groups. References
// to shared rules expand to nothing: the tables hold no shared rules.
size_t ExpandRuleBlock(uint8_t* out, const uint8_t* block, size_t size, int selector);

}  // namespace talk
