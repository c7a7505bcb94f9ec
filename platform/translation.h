// What the program says to a person in the user's language where its catalogue (po/*.po, built
// into natspline.mo) has it: tr() marks a text for the catalogue and translates it. Nothing fails:
// a text without a translation, or a run in the C or an English locale, gets the text itself.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

// The text in the user's language (realized by each system: the C library's gettext on POSIX, the
// catalogue built into the program on Windows and in a web page). The first call finds the
// language; a run that says nothing to a person never looks for it. Call from one thread.
const char* tr(const char* english);

// Marks a text for the catalogue where it is kept; tr() translates it where it is said.
constexpr const char* marked(const char* english) { return english; }

// A message made from a pattern: each "%s" takes the next of `values`, "%N$s" the N-th (a
// translation may put them in another order), "%%" is a percent sign. What is missing is empty.
std::string filled(const char* pattern, std::initializer_list<std::string> values);

// The translation of `english` in a catalogue in the GNU .mo format (either byte order), or
// nullptr when the catalogue lacks it or is no such catalogue.
const char* mo_translation(const unsigned char* mo, size_t size, const char* english);

// The language a locale variable's value names ("ru" for "ru_RU.UTF-8"), as POSIX tools read
// LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG: the first that is set and not empty;
// "" for C, POSIX and none.
std::string language_of(const char* language, const char* all, const char* messages,
                        const char* lang);

// The translation of `english` in the catalogue built into the program for `language` ("ru"),
// or `english` itself (Windows and the web page: platform/translation_built_in.cc).
const char* built_in_translation(const std::string& language, const char* english);
