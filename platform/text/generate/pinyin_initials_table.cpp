// Writes the table of pinyin initials the program looks Chinese characters up
// in: for every code point of the two ranges below, the first letter of its
// pinyin as ICU's Han-Latin transliteration gives it (upper case), or '-' when
// it gives none. The build runs this once: compiling ICU's Han-Latin rules takes
// about a tenth of a second, too long for the first save after the program starts.
//
// Usage: pinyin_initials_table OUTPUT.cpp
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/text/pinyin_ranges.h"

namespace {

char initialOf(icu::Transliterator& t, UChar32 cp) {
  icu::UnicodeString u(cp);
  t.transliterate(u);
  for (int i = 0; i < u.length(); ++i) {
    const UChar c = u.charAt(i);
    if (c >= u'a' && c <= u'z') return static_cast<char>(c - u'a' + 'A');
    if (c >= u'A' && c <= u'Z') return static_cast<char>(c);
  }
  return '-';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pinyin_initials_table OUTPUT.cpp\n");
    return 2;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> t(
      icu::Transliterator::createInstance(wb::pinyin::kTransliteration, UTRANS_FORWARD, status));
  if (U_FAILURE(status) || !t) {
    std::fprintf(stderr, "pinyin_initials_table: ICU has no %s transliteration\n",
                 wb::pinyin::kTransliteration);
    return 1;
  }
  std::string out =
      "// Made by the build (platform/text/generate/pinyin_initials_table.cpp): do not edit.\n"
      "#include \"platform/text/pinyin_ranges.h\"\n\nnamespace wb::pinyin {\n";
  int n = 0;
  for (const wb::pinyin::Range& r : wb::pinyin::kRanges) {
    out += "extern const char " + std::string(r.table) + "[] =\n";
    for (char32_t cp = r.first; cp <= r.last; ++cp) {
      if ((cp - r.first) % 64 == 0) out += "    \"";
      out += initialOf(*t, static_cast<UChar32>(cp));
      if ((cp - r.first) % 64 == 63 || cp == r.last) out += "\"\n";
    }
    out += "    ;\n";
    ++n;
  }
  out += "}  // namespace wb::pinyin\n";
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::fprintf(stderr, "pinyin_initials_table: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && written && n > 0 ? 0 : 1;
}
