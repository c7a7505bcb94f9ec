#include "platform/translation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {
TEST(Translation, PatternsTakeTheirValuesInOrderOrByNumber) {
  struct Case {
    const char* pattern;
    std::string expected;
  };
  const Case cases[] = {
      {"cannot open '%s': %s", "cannot open 'a.dat': gone"},
      {"%2$s — %1$s", "gone — a.dat"},       // a translation's own order
      {"%1$s, %1$s", "a.dat, a.dat"},        // one value twice
      {"100%% of %s", "100% of a.dat"},      // a percent sign
      {"%s %s %s", "a.dat gone "},           // a value missing: empty
      {"%d and %", "%d and %"},              // no conversion of this formatter: kept
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(filled(c.pattern, {"a.dat", "gone"}), c.expected) << c.pattern;
  // A value holding a conversion is not read again.
  EXPECT_EQ(filled("%s:%s", {"%s", "x"}), "%s:x");
}

TEST(Translation, TheLanguageIsReadAsGettextReadsTheLocale) {
  struct Case {
    const char* language;
    const char* all;
    const char* messages;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "ru_RU.UTF-8", "ru"},
      {nullptr, nullptr, nullptr, "ru", "ru"},
      {nullptr, nullptr, nullptr, "ru-RU", "ru"},  // the page's navigator.language
      {nullptr, nullptr, nullptr, "C.UTF-8", ""},
      {nullptr, nullptr, nullptr, "POSIX", ""},
      {nullptr, nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, nullptr, "en_GB.UTF-8", "en"},
      {nullptr, "C", nullptr, "ru_RU.UTF-8", ""},              // LC_ALL wins
      {nullptr, "", "ru_RU.UTF-8", "en_US.UTF-8", "ru"},      // an empty one counts as unset
      {nullptr, nullptr, "en_US.UTF-8", "ru_RU.UTF-8", "en"},  // LC_MESSAGES before LANG
      {"ru:en", nullptr, nullptr, "en_US.UTF-8", "ru"},        // LANGUAGE's first entry
      {"ru", nullptr, nullptr, "C.UTF-8", ""},                 // ignored in the C locale
      {"", nullptr, nullptr, "ru_RU.UTF-8", "ru"},
      {nullptr, nullptr, nullptr, "ru_RU@latin", "ru"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(language_of(c.language, c.all, c.messages, c.lang), c.expected)
        << (c.language ? c.language : "-") << " " << (c.all ? c.all : "-") << " "
        << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
}

// A catalogue in the .mo format, as msgfmt writes one: the header, the tables of the originals
// (sorted) and of the translations, then the strings, each with its NUL.
std::vector<unsigned char> catalogue(const std::vector<std::pair<std::string, std::string>>& pairs,
                                     bool big_endian) {
  std::vector<unsigned char> out;
  auto put = [&](uint32_t value) {
    for (int k = 0; k < 4; ++k)
      out.push_back(static_cast<unsigned char>(value >> (big_endian ? 24 - 8 * k : 8 * k)));
  };
  uint32_t n = static_cast<uint32_t>(pairs.size());
  uint32_t strings = 28 + 16 * n;
  put(0x950412de);
  put(0);
  put(n);
  put(28);
  put(28 + 8 * n);
  put(0);
  put(0);
  uint32_t at = strings;
  for (int table = 0; table < 2; ++table)
    for (const auto& pair : pairs) {
      const std::string& text = table == 0 ? pair.first : pair.second;
      put(static_cast<uint32_t>(text.size()));
      put(at);
      at += static_cast<uint32_t>(text.size()) + 1;
    }
  for (int table = 0; table < 2; ++table)
    for (const auto& pair : pairs) {
      const std::string& text = table == 0 ? pair.first : pair.second;
      out.insert(out.end(), text.begin(), text.end());
      out.push_back(0);
    }
  return out;
}

TEST(Translation, ACatalogueIsSearchedInEitherByteOrder) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"", "Content-Type: text/plain; charset=UTF-8\n"},
      {"a node", "узел"},
      {"division by zero", "деление на ноль"},
      {"failure", "сбой"},
      {"no display", "нет дисплея"},
      {"untranslated", ""},
  };
  for (bool big_endian : {false, true}) {
    std::vector<unsigned char> mo = catalogue(pairs, big_endian);
    for (size_t i = 1; i + 1 < pairs.size(); ++i)
      EXPECT_STREQ(mo_translation(mo.data(), mo.size(), pairs[i].first.c_str()),
                   pairs[i].second.c_str());
    EXPECT_EQ(mo_translation(mo.data(), mo.size(), "untranslated"), nullptr);
    EXPECT_EQ(mo_translation(mo.data(), mo.size(), "absent"), nullptr);
    EXPECT_EQ(mo_translation(mo.data(), mo.size(), "zzz"), nullptr);
    EXPECT_EQ(mo_translation(mo.data(), mo.size(), "a"), nullptr);
  }
}

TEST(Translation, ABrokenCatalogueTranslatesNothing) {
  const std::vector<std::pair<std::string, std::string>> pairs = {{"failure", "сбой"}};
  std::vector<unsigned char> good = catalogue(pairs, false);
  ASSERT_STREQ(mo_translation(good.data(), good.size(), "failure"), "сбой");
  std::vector<unsigned char> magic = good;
  magic[0] ^= 1;
  EXPECT_EQ(mo_translation(magic.data(), magic.size(), "failure"), nullptr);
  // Cut before its last NUL: the translation would run past the end.
  EXPECT_EQ(mo_translation(good.data(), good.size() - 1, "failure"), nullptr);
  std::vector<unsigned char> count = good;
  count[8] = 0xFF;  // more strings than the catalogue can hold
  EXPECT_EQ(mo_translation(count.data(), count.size(), "failure"), nullptr);
  std::vector<unsigned char> offset = good;
  offset[28 + 4] = 0xF0;  // the original's offset beyond the end
  EXPECT_EQ(mo_translation(offset.data(), offset.size(), "failure"), nullptr);
  EXPECT_EQ(mo_translation(nullptr, 0, "failure"), nullptr);
  EXPECT_EQ(mo_translation(good.data(), 20, "failure"), nullptr);
}
}  // namespace
