/*
 * Supplies the parts of translated messages: language_of reduces locale settings to a language
 * code, mo_translation looks a text up in a catalogue's bytes, and filled puts values into a
 * pattern. They share no state. A found translation points into the catalogue itself, which must
 * therefore outlive it.
 */
#include "platform/translation.h"

#include <cstdint>
#include <cstring>

std::string filled(const char* pattern, std::initializer_list<std::string> values) {
  std::string out;
  size_t next = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    size_t index = next;
    const char* q = p + 1;
    size_t number = 0;
    while (*q >= '0' && *q <= '9') number = number * 10 + static_cast<size_t>(*q++ - '0');
    if (number > 0 && *q == '$') {
      index = number - 1;
      ++q;
    } else {
      // Digits without a '$' are no position, so scanning returns to just after the percent sign;
      // "%5s" is then copied unchanged.
      q = p + 1;
    }
    if (*q != 's') {  // not a conversion of this formatter: kept as it is
      out += *p;
      continue;
    }
    if (index < values.size()) out += values.begin()[index];
    // A plain "%s" goes on after the last value used, even a numbered one: in "%2$s %s" the second
    // takes value 3.
    next = index + 1;
    p = q;
  }
  return out;
}

namespace {
uint32_t word(const unsigned char* at, bool swapped) {
  uint32_t value;
  // Copied bytewise because a catalogue's words need not be aligned in memory.
  std::memcpy(&value, at, 4);
  if (swapped) value = (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
  return value;
}
}  // namespace

const char* mo_translation(const unsigned char* mo, size_t size, const char* english) {
  constexpr uint32_t MAGIC = 0x950412de;
  if (mo == nullptr || size < 28) return nullptr;
  bool swapped = word(mo, false) != MAGIC;
  if (swapped && word(mo, true) != MAGIC) return nullptr;
  uint32_t count = word(mo + 8, swapped);
  uint32_t originals = word(mo + 12, swapped);
  uint32_t translations = word(mo + 16, swapped);
  // Each offset is checked before it is subtracted, and dividing avoids overflow in 8 * count.
  // With size 100 and a table at 28, at most 72 / 8 = 9 entries pass.
  if (originals > size || translations > size || count > (size - originals) / 8 ||
      count > (size - translations) / 8)
    return nullptr;
  // A string of the catalogue: its length and offset, the NUL after it inside the catalogue.
  auto string_at = [&](uint32_t table, uint32_t i, uint32_t& length) -> const char* {
    length = word(mo + table + 8 * i, swapped);
    uint32_t offset = word(mo + table + 8 * i + 4, swapped);
    // With offset below size the subtraction cannot wrap, and length below the remainder leaves
    // room for the NUL that strcmp relies on.
    if (offset >= size || length >= size - offset || mo[offset + length] != '\0') return nullptr;
    return reinterpret_cast<const char*>(mo + offset);
  };
  // The originals are sorted by their bytes: a binary search.
  size_t low = 0;
  size_t high = count;
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    uint32_t length;
    const char* original = string_at(originals, static_cast<uint32_t>(middle), length);
    if (original == nullptr) return nullptr;
    int order = std::strcmp(english, original);
    if (order == 0) {
      const char* translation = string_at(translations, static_cast<uint32_t>(middle), length);
      // The second string_at call has replaced length with the translation's; an empty translation
      // counts as none.
      return translation != nullptr && length > 0 ? translation : nullptr;
    }
    if (order < 0)
      high = middle;
    else
      low = middle + 1;
  }
  return nullptr;
}

std::string language_of(const char* language, const char* all, const char* messages,
                        const char* lang) {
  const char* locale = nullptr;
  for (const char* value : {all, messages, lang})
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  // A null locale counts as C, so past this test locale can be used without a null check.
  auto is_c = [](const char* value) {
    return value == nullptr || std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0 ||
           std::strncmp(value, "C.", 2) == 0;
  };
  // LANGUAGE counts only where the locale is not C, as gettext reads it.
  if (is_c(locale)) return "";
  const char* chosen = language != nullptr && *language != '\0' ? language : locale;
  size_t length = std::strcspn(chosen, "_.@:-");
  return std::string(chosen, length);
}
