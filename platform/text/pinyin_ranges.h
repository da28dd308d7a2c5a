#pragma once
// The code points whose pinyin initials the build looks up once and the
// program reads from a table (platform/text/generate). Other Chinese characters
// (the rare ones outside the basic plane) go through ICU at run time.

#include <iterator>

namespace wb::pinyin {

// What gives a character's pinyin: ICU's rules, accents taken off.
inline constexpr const char* kTransliteration = "Han-Latin; Latin-ASCII";

struct Range {
  char32_t first, last;
  const char* table;  // the name of its table in the generated source
};

// The radicals, the CJK symbols and the unified ideographs with their first
// extension; the compatibility ideographs.
inline constexpr Range kRanges[] = {{0x2E80, 0x9FFF, "kInitials2E80"},
                                    {0xF900, 0xFAFF, "kInitialsF900"}};

// One letter 'A'..'Z' per code point of its range, or '-' for none.
extern const char kInitials2E80[];
extern const char kInitialsF900[];
inline constexpr const char* kTables[] = {kInitials2E80, kInitialsF900};
static_assert(std::size(kTables) == std::size(kRanges));

}  // namespace wb::pinyin
