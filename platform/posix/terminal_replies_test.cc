// The terminal's replies as the terminals send them: what they say, the sizes read from them
// by source and bound (and the picture they fit), and the keys around them.
#include "platform/posix/terminal_replies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/posix/terminal_fit.h"
#include "platform/posix/terminal_keys.h"

namespace {
// The terminals measured: what their replies give.
struct TerminalCase {
  const char* name;
  std::string replies;
  bool sixel, kitty;
  int area_width, area_height;  // picture_area at 80x25, no TIOCGWINSZ pixels
  int cell_width, cell_height;
  int fit_width, factor;        // fit_picture
};

TerminalAnswers answers_of(const std::string& replies, const char* name) {
  TerminalAnswers answers;
  TerminalKeyDecoder decoder;
  decoder.add(reinterpret_cast<const unsigned char*>(replies.data()), replies.size());
  ConsoleKey key;
  while (decoder.next(key, true)) {
    EXPECT_EQ(key.kind, ConsoleKey::REPLY) << name;
    EXPECT_TRUE(take_terminal_reply(answers, decoder.reply(), decoder.reply_length())) << name;
  }
  return answers;
}

// The area the replies give and the picture fitted into it, as a case expects them.
struct AreaAndFit {
  int area_width, area_height, cell_width, cell_height;
  int fit_width, factor;
};

// Returns the fit, for what a case checks beyond it.
PictureFit expect_area_and_fit(const PictureArea& area, const AreaAndFit& want, const char* name) {
  EXPECT_EQ(area.width, want.area_width) << name;
  EXPECT_EQ(area.height, want.area_height) << name;
  EXPECT_EQ(area.cell_width, want.cell_width) << name;
  EXPECT_EQ(area.cell_height, want.cell_height) << name;
  PictureFit fit = fit_picture(area);
  EXPECT_EQ(fit.width, want.fit_width) << name;
  EXPECT_EQ(fit.factor, want.factor) << name;
  return fit;
}

TEST(TerminalReplies, TheMeasuredTerminals) {
  const TerminalCase cases[] = {
      {"xterm vt340, 12x24 font",
       "\x1b[?63;1;2;4;6;9;15;16;22;28c\x1b[?2;0;960;600S\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;16;22;28c",
       true, false, 960, 600, 12, 24, 640, 1},
      {"xterm vt340, 6x13 font",
       "\x1b[?63;1;2;4;6;9;15;16;22;28c\x1b[?2;0;480;325S\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;16;22;28c",
       true, false, 480, 325, 6, 13, 416, 0},
      {"xterm vt340, a large font", "\x1b[?63;4c\x1b[?2;0;2000;1250S\x1b[?2;0;1000;1000S\x1b[?63;4c",
       true, false, 2000, 1250, 25, 50, 640, 1},
      {"xterm vt340 allowed more", "\x1b[?63;4c\x1b[?2;0;2000;1250S\x1b[?2;0;4096;4096S\x1b[?63;4c",
       true, false, 2000, 1250, 25, 50, 1280, 2},
      {"xterm", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", false, false, 0, 0, 0, 0, 640, 1},
      {"foot", "\x1b[?62;4;22c\x1b[4;350;560t\x1b[6;14;7t\x1b[?62;4;22c", true, false, 560, 350, 7, 14,
       448, 0},
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c\x1b[4;450;720t\x1b[6;18;9t\x1b[?62;c", false, true, 720,
       450, 9, 18, 576, 0},
      {"tmux", "\x1b[?1;2c", false, false, 0, 0, 0, 0, 640, 1},
      {"cells only", "\x1b[?62;4c\x1b[6;20;10t\x1b[?62;4c", true, false, 800, 500, 10, 20, 640, 1},
      // Its graphics geometry, current and maximum, is far larger than its text area: only a
      // maximum. The cells of 11x23 hold the whole picture and a row.
      {"a terminal that overstates its graphics area",
       "\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c\x1b[?2;0;16384;16384S\x1b[?2;0;16384;16384S"
       "\x1b[4;575;880t\x1b[6;23;11t\x1b[?62;4;22c",
       true, true, 880, 575, 11, 23, 640, 1},
  };
  for (const TerminalCase& c : cases) {
    TerminalAnswers answers = answers_of(c.replies, c.name);
    EXPECT_EQ(answers.sixel, c.sixel) << c.name;
    EXPECT_EQ(answers.kitty, c.kitty) << c.name;
    PictureFit fit = expect_area_and_fit(picture_area(answers, 25, 80, 0, 0),
                                         {c.area_width, c.area_height, c.cell_width, c.cell_height,
                                          c.fit_width, c.factor},
                                         c.name);
    if (fit.width > 0) {
      EXPECT_EQ(fit.width * 3, fit.height * 4) << c.name;
    }
  }
}

// Sizes beyond a real screen (16384 pixels a side) are no size: the next source is taken; and a
// graphics geometry larger than the text area that other replies give is only a maximum.
struct SizeCase {
  const char* name;
  std::string replies;
  int window_width, window_height;  // TIOCGWINSZ's pixels, at 80x25 cells
  int area_width, area_height, cell_width, cell_height;
  int fit_width, factor;
};

TEST(TerminalReplies, SizesBySourceAndBound) {
  const SizeCase cases[] = {
      {"graphics geometry of 2^31: no size", "\x1b[?2;0;2147483648;2147483648S\x1b[?2;0;16384;16384S",
       0, 0, 0, 0, 0, 0, 640, 1},
      {"graphics geometry of 2^31, then TIOCGWINSZ", "\x1b[?2;0;2147483648;2147483648S", 960, 600, 960,
       600, 12, 24, 640, 1},
      {"CSI 14 t of 99999999999: the cells", "\x1b[4;99999999999;99999999999t\x1b[6;20;10t", 0, 0, 800,
       500, 10, 20, 640, 1},
      {"CSI 16 t of 9999999: TIOCGWINSZ", "\x1b[6;9999999;9999999t", 1600, 1000, 1600, 1000, 20, 40,
       1280, 2},
      {"cells whose 80 columns pass a real screen", "\x1b[6;300;300t", 0, 0, 0, 0, 0, 0, 640, 1},
      {"TIOCGWINSZ of 65535x65535", "", 65535, 65535, 0, 0, 0, 0, 640, 1},
      {"16384 is still a screen", "", 16384, 16384, 16384, 16384, 204, 655, 16000, 25},
      {"a maximum beyond a real screen is no limit", "\x1b[?2;0;99999;99999S\x1b[4;1000;1280t", 0, 0,
       1280, 1000, 16, 40, 1280, 2},
      {"overstated graphics area, no CSI 16 t", "\x1b[?2;0;16384;16384S\x1b[?2;0;16384;16384S\x1b[4;575;880t",
       0, 0, 880, 575, 11, 23, 640, 1},
      {"overstated graphics area, TIOCGWINSZ only", "\x1b[?2;0;16384;16384S\x1b[?2;0;16384;16384S", 880,
       575, 880, 575, 11, 23, 640, 1},
      {"a graphics maximum smaller than the text area limits the picture",
       "\x1b[?2;0;1000;1000S\x1b[?2;0;1000;1000S\x1b[4;1250;2000t", 0, 0, 2000, 1250, 25, 50, 640, 1},
  };
  for (const SizeCase& c : cases) {
    TerminalAnswers answers = answers_of(c.replies, c.name);
    expect_area_and_fit(picture_area(answers, 25, 80, c.window_width, c.window_height),
                        {c.area_width, c.area_height, c.cell_width, c.cell_height, c.fit_width,
                         c.factor},
                        c.name);
  }
  // A resize keeps the cell: its area is the cells times the cell, none beyond a real screen.
  PictureArea area = picture_area(answers_of("\x1b[6;23;11t", "resize"), 25, 80, 0, 0);
  PictureArea wider = resized_area(area, 30, 100);
  EXPECT_EQ(wider.width, 1100);
  EXPECT_EQ(wider.height, 690);
  EXPECT_EQ(wider.cell_height, 23);
  PictureArea huge = resized_area(area, 65535, 65535);
  EXPECT_EQ(huge.width, 0);
  EXPECT_EQ(fit_picture(huge).width, 640);
  // 65535x65535 cells (TIOCGWINSZ) times a cell of 9999999: no product wraps, no size.
  PictureArea wrapped = picture_area(answers_of("\x1b[6;9999999;9999999t", "cells"), 65535, 65535, 0, 0);
  EXPECT_EQ(wrapped.width, 0);
  EXPECT_EQ(wrapped.cell_width, 0);
}

TEST(TerminalReplies, WindowPixelsAreTheLastResort) {
  TerminalAnswers answers;
  PictureArea area = picture_area(answers, 25, 80, 1600, 1000);
  EXPECT_EQ(area.width, 1600);
  EXPECT_EQ(area.cell_height, 40);
  EXPECT_EQ(fit_picture(area).factor, 2);  // 1600 x (1000 - 40)
}

TEST(TerminalReplies, OtherSequencesAreNoAnswers) {
  TerminalAnswers answers;
  const std::string others[] = {"\x1b[?2;3;0S", "\x1b_Gi=5;OK\x1b\\", "\x1b[8;25;80t", "\x1b[A"};
  for (const std::string& other : others)
    take_terminal_reply(answers, reinterpret_cast<const unsigned char*>(other.data()), other.size());
  EXPECT_FALSE(answers.kitty);
  EXPECT_EQ(answers.graphics_width, 0);
  EXPECT_EQ(answers.area_width, 0);
  EXPECT_EQ(answers.attributes_replies, 0);
}

TEST(TerminalReplies, KeysAroundRepliesStayKeys) {
  // Typed ahead, between and after the replies: 'a', Up, 'b', Escape; the replies are no keys.
  std::string bytes = "a\x1b[A\x1b_Gi=31;OK\x1b\\b\x1b[?62;4c\x1b";
  TerminalKeyDecoder decoder;
  decoder.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::vector<ConsoleKey::Kind> kinds;
  std::string characters;
  ConsoleKey key;
  while (decoder.next(key, true)) {
    kinds.push_back(key.kind);
    if (key.kind == ConsoleKey::CHARACTER) characters += static_cast<char>(key.character);
  }
  std::vector<ConsoleKey::Kind> expected = {ConsoleKey::CHARACTER, ConsoleKey::EXTENDED,
                                            ConsoleKey::REPLY,     ConsoleKey::CHARACTER,
                                            ConsoleKey::REPLY,     ConsoleKey::CHARACTER};
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(characters, "ab\x1b");
}

TEST(TerminalReplies, AltUnderscoreStaysAKey) {
  std::string bytes = "\x1b_";
  TerminalKeyDecoder decoder;
  decoder.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  ConsoleKey key;
  EXPECT_FALSE(decoder.next(key, false));
  ASSERT_TRUE(decoder.next(key, true));
  EXPECT_EQ(key.kind, ConsoleKey::EXTENDED);
}

TEST(TerminalReplies, AMalformedReplySaysNothingAndTheNextIsStillRead) {
  struct MalformedCase {
    const char* name;
    std::string replies;
    bool kitty, sixel;
    int attributes_replies;
  };
  const std::vector<MalformedCase> cases = {
      {"kitty's answer with no end", "\x1b_Gi=31;OK", false, false, 0},
      {"kitty's answer cut short by DA1", "\x1b_Gi=31;OK\x1b[?62;4c", false, true, 1},
      {"DA1 cut short by DA1", "\x1b[?62;4\x1b[?64;22c", false, false, 1},
      {"DA1 with invalid UTF-8 inside", "\x1b[?62;\xd0;4c", false, false, 0},
      {"DA1 longer than the decoder keeps", "\x1b[?62;4" + std::string(300, ';') + "c", false, false,
       0},
  };
  for (const MalformedCase& c : cases) {
    TerminalAnswers answers;
    TerminalKeyDecoder decoder;
    ConsoleKey key;
    // Read by reads of the room there is; at the end nothing more comes.
    for (size_t at = 0; at <= c.replies.size();) {
      size_t count = std::min(c.replies.size() - at, decoder.room());
      decoder.add(reinterpret_cast<const unsigned char*>(c.replies.data() + at), count);
      at += count;
      bool no_more_coming = at == c.replies.size();
      while (decoder.next(key, no_more_coming)) {
        ASSERT_EQ(key.kind, ConsoleKey::REPLY) << c.name;
        take_terminal_reply(answers, decoder.reply(), decoder.reply_length());
      }
      if (no_more_coming) break;
    }
    EXPECT_EQ(answers.kitty, c.kitty) << c.name;
    EXPECT_EQ(answers.sixel, c.sixel) << c.name;
    EXPECT_EQ(answers.attributes_replies, c.attributes_replies) << c.name;
  }
}
}  // namespace
