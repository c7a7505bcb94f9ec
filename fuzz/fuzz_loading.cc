// Loading on arbitrary bytes as the input data file: load_files over files in memory, with the
// results file created beside it. Besides "no crash", the run is compared with a model of the
// input format written here from its description (docs/natspline.1, INPUT FORMAT):
//   - the end: normal, 106 (a token that is no number), 205 (too large for storage), 8 (a 102nd
//     node, its message at the console); never anything else, n never above 100;
//   - each node's X and F exactly: the literal's value rounded once to the extended format
//     (strtold: 64 bits, ties to even; beyond its range 106), then stored (40 bits, halves away
//     from zero, 0 below 2^-128, 205 from 2^127), as task/decimal.h and spline/reals.h say; no -0;
//   - where a bad number stands (line and column of its first byte), its text and how to mend a
//     usual cause: a byte-order mark that begins the file, a decimal comma (one comma, not last,
//     and with a point the token would read), another comma, a first byte '#' or a letter;
//   - the line of a 102nd node;
//   - the warning for a node whose F is on the next line or missing (once per run);
//   - the results file byte for byte: the title, the node rows (numbers formatted by the exact
//     reference of fuzz_support.h) and, after a normal end, the heading of the coefficients;
//   - every file handle closed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/limits.h"
#include "platform/run_end.h"
#include "platform/text_file_memory.h"
#include "task/loading.h"
#include "task/run_task.h"

namespace {
constexpr char INPUT[] = "input";
constexpr char RESULTS[] = "results";
constexpr int CTRL_Z = 0x1A;
constexpr size_t TOKEN_LIMIT = 64;

// A console that only keeps the run's reports.
class KeptReports : public ScreenlessConsole {
 public:
  explicit KeptReports(std::vector<std::string>& reports) : reports_(reports) {}
  size_t read_line(char*, size_t) override { return 0; }
  int read_key() override { return KEY_ENTER; }
  void report(const char* text, size_t length) override { reports_.emplace_back(text, length); }

 private:
  std::vector<std::string>& reports_;
};

struct Product {
  bool ended = false;
  RunEnd end{RunEnd::REPORTED, EXIT_NORMAL};
  int n = 0;
  std::vector<long double> X, F;  // indices 0..n (as far as n is set)
  std::string results;
  bool results_exist = false;
  std::vector<std::string> reports;
  std::string later;
  int open_handles = 0;
};

Product run_product(const std::string& bytes) {
  Product p;
  MemoryTextFiles files;
  files.add_file(INPUT, bytes);
  KeptReports console(p.reports);
  ProblemData problem;
  problem.n = -2;  // load_nodes sets -1 first
  Messages later;
  {
    OutputFile results;
    try {
      load_files({INPUT, sizeof INPUT - 1, RESULTS, sizeof RESULTS - 1}, console, files, problem,
                 results, later);
      output_close(results);
      check_io(results.error, PLACE_CLOSE_RESULTS);
    } catch (const RunEnd& end) {
      p.ended = true;
      p.end = end;
    } catch (const std::exception& e) {
      FUZZ_CHECK(false, std::string("an exception that is no RunEnd: ") + e.what());
    }
  }
  p.n = problem.n;
  for (int k = 0; k <= problem.n && k < MAX_NODES; ++k) {
    p.X.push_back(problem.X[k].value());
    p.F.push_back(problem.F[k].value());
  }
  if (const std::string* r = files.file(RESULTS)) {
    p.results = *r;
    p.results_exist = true;
  }
  p.later = later.text();
  p.open_handles = files.open_handles();
  return p;
}

// ---- The model ----------------------------------------------------------------------------

// What a token must read as.
struct Token {
  enum Kind {
    NUMBER,        // value: the storage value
    NOT_A_NUMBER,  // 106 (also beyond the extended range)
    TOO_LARGE,     // 205
  };
  Kind kind = NUMBER;
  long double value = 0;
  std::string text;
  long line = 0, column = 0;
  bool beside_nul = false;  // a NUL byte just before the token or right after it
};

bool digit(char c) { return c >= '0' && c <= '9'; }

// A number: an optional sign, digits with an optional decimal point (a point alone is 0), an
// optional exponent: E or e, an optional sign, at least one digit, below 4999 in magnitude.
Token classify(const std::string& text) {
  Token t;
  t.text = text;
  size_t i = 0, n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string integer, fraction;
  bool point = false;
  while (i < n && digit(text[i])) integer += text[i++];
  if (i < n && text[i] == '.') {
    point = true;
    ++i;
    while (i < n && digit(text[i])) fraction += text[i++];
  }
  if (integer.empty() && fraction.empty() && !point) {
    t.kind = Token::NOT_A_NUMBER;
    return t;
  }
  std::string exponent = "0";
  bool exponent_negative = false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    std::string digits;
    while (i < n && digit(text[i])) digits += text[i++];
    if (digits.empty()) {
      t.kind = Token::NOT_A_NUMBER;
      return t;
    }
    size_t first = digits.find_first_not_of('0');
    exponent = first == std::string::npos ? "0" : digits.substr(first);
    if (exponent.size() > 4 || std::stoi(exponent) >= 4999) {
      t.kind = Token::NOT_A_NUMBER;
      return t;
    }
  }
  if (i != n) {
    t.kind = Token::NOT_A_NUMBER;
    return t;
  }
  if ((integer + fraction).find_first_not_of('0') == std::string::npos) return t;  // zero
  std::string normal = std::string(negative ? "-" : "") + "0" + integer + "." + fraction + "0e" +
                       (exponent_negative ? "-" : "") + exponent;
  long double x = std::strtold(normal.c_str(), nullptr);  // rounded once: 64 bits, ties to even
  bool overflow = false;
  if (std::isinf(x)) t.kind = Token::NOT_A_NUMBER;
  else t.value = to_storage(x, overflow);
  if (!std::isinf(x) && overflow) t.kind = Token::TOO_LARGE;
  return t;
}

// The bytes as the loader walks them: lines end at LF, CR LF or a lone CR; columns count bytes.
struct Walker {
  const std::string& bytes;
  size_t at = 0;
  long line = 1, column = 1;
  bool after_cr = false;
  int peek() const { return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : -1; }
  void advance() {
    if (at >= bytes.size()) return;
    unsigned char c = static_cast<unsigned char>(bytes[at++]);
    if (c == '\r' || (c == '\n' && !after_cr)) {
      ++line;
      column = 1;
    } else if (c != '\n') {
      ++column;
    }
    after_cr = c == '\r';
  }
  static bool blank(int c) { return c >= 0 && c <= 32 && c != CTRL_Z; }
  static bool end(int c) { return c < 0 || c == CTRL_Z; }
  void skip_blanks() {
    while (blank(peek())) advance();
  }
  std::string token() {
    std::string t;
    while (t.size() < TOKEN_LIMIT && peek() > 32) {
      t += static_cast<char>(peek());
      advance();
    }
    return t;
  }
  void skip_line() {
    for (int c = peek(); !end(c); c = peek()) {
      advance();
      if (c == '\n') return;
      if (c == '\r') {
        if (peek() == '\n') advance();
        return;
      }
    }
  }
};

struct Expected {
  enum End { NORMAL, ENDS_AT_TOKEN, TOO_MANY_NODES };
  End end = NORMAL;
  long extra_line = 0;  // TOO_MANY_NODES: the line of the 102nd node
  Token failed;  // ENDS_AT_TOKEN: the token that ends the run
  int failed_node = -1;
  std::vector<Token> X, F;  // the nodes read whole (echoed)
  std::string warning;
};

Expected model(const std::string& bytes) {
  Expected x;
  Walker w{bytes};
  bool warned = false;
  auto read = [&](int node, Token& t) {  // false: the run ends at this token
    size_t before = w.at;
    w.skip_blanks();
    bool nul_before = w.at > before && bytes[w.at - 1] == '\0';
    if (Walker::end(w.peek())) {
      t = Token{};  // no token: 0
      return true;
    }
    long line = w.line, column = w.column;
    t = classify(w.token());
    t.line = line;
    t.column = column;
    t.beside_nul = nul_before || w.peek() == 0;
    if (t.kind == Token::NUMBER) return true;
    x.end = Expected::ENDS_AT_TOKEN;
    x.failed = t;
    x.failed_node = node;
    return false;
  };
  for (int node = 0;; ++node) {
    w.skip_blanks();
    if (Walker::end(w.peek())) break;
    if (node == MAX_NODES) {
      x.end = Expected::TOO_MANY_NODES;
      x.extra_line = w.line;
      break;
    }
    long line = w.line;
    Token tx, tf;
    if (!read(node, tx)) break;
    w.skip_blanks();
    bool on_next_line = w.line != line;
    bool missing = Walker::end(w.peek());
    if (!read(node, tf)) break;
    w.skip_line();
    if ((missing || on_next_line) && !warned) {
      warned = true;
      x.warning = "natspline: warning: " + std::string(INPUT) + ":" + std::to_string(line) +
                  ": node " + std::to_string(node) +
                  (missing ? " has no value: F is 0 (the data ended after its x)"
                           : " takes its value F from the next line") +
                  "\n";
    }
    x.X.push_back(tx);
    x.F.push_back(tf);
  }
  return x;
}

// A token as the messages show it, by the well-formed byte sequences of Unicode's table 3-7: a
// byte of no well-formed sequence, DEL and the C1 controls (C2 80 to C2 9F) as \xhh.
std::string shown_token(const std::string& text) {
  std::string out;
  auto in = [](unsigned char c, int low, int high) { return c >= low && c <= high; };
  for (size_t i = 0; i < text.size();) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text.data()) + i;
    size_t left = text.size() - i;
    size_t length = 0;
    if (b[0] >= 0x20 && b[0] < 0x7F) length = 1;
    else if (in(b[0], 0xC2, 0xDF) && left >= 2 && in(b[1], 0x80, 0xBF)) length = 2;
    else if (left >= 3 && in(b[2], 0x80, 0xBF) &&
             ((b[0] == 0xE0 && in(b[1], 0xA0, 0xBF)) || (in(b[0], 0xE1, 0xEC) && in(b[1], 0x80, 0xBF)) ||
              (b[0] == 0xED && in(b[1], 0x80, 0x9F)) || (in(b[0], 0xEE, 0xEF) && in(b[1], 0x80, 0xBF))))
      length = 3;
    else if (left >= 4 && in(b[2], 0x80, 0xBF) && in(b[3], 0x80, 0xBF) &&
             ((b[0] == 0xF0 && in(b[1], 0x90, 0xBF)) || (in(b[0], 0xF1, 0xF3) && in(b[1], 0x80, 0xBF)) ||
              (b[0] == 0xF4 && in(b[1], 0x80, 0x8F))))
      length = 4;
    if (length == 2 && b[0] == 0xC2 && b[1] <= 0x9F) length = 0;  // a C1 control
    if (length == 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b[0]);
      out += hex;
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

// What the end says of a token that is no number, after "input:".
std::string not_a_number_text(const Token& t) {
  const std::string& text = t.text;
  if (t.line == 1 && t.column == 1 && text.starts_with("\xEF\xBB\xBF"))
    return "1:1: the file begins with a UTF-8 byte-order mark (bytes EF BB BF): save it without one";
  const std::string as_plain_text =
      ": save it as plain text (UTF-8 or ASCII), the numbers separated by spaces or tabs";
  if (t.line == 1 && t.column == 1 && (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")))
    return std::string("1:1: the file is UTF-16 text (it begins with the bytes ") +
           (text[0] == '\xFF' ? "FF FE" : "FE FF") + ")" + as_plain_text;
  if (t.beside_nul)
    return std::to_string(t.line) + ":" + std::to_string(t.column) +
           ": the file holds NUL bytes, as UTF-16 text does" + as_plain_text;
  std::string said = std::to_string(t.line) + ":" + std::to_string(t.column) + ": '" +
                     shown_token(text) + "' is not a number";
  size_t comma = text.find(',');
  if (comma != std::string::npos) {
    std::string point = text;
    point[comma] = '.';
    if (text.find(',', comma + 1) == std::string::npos && comma + 1 < text.size() &&
        classify(point).kind != Token::NOT_A_NUMBER)
      return said + ": the decimal mark is a point (printf, awk and seq write commas in a Russian "
                    "locale; run them with LC_NUMERIC=C)";
    return said + ": the numbers of a line are separated by blanks, not commas";
  }
  if (text.find(';') != std::string::npos)
    return said + ": the numbers of a line are separated by blanks (spaces or tabs), not semicolons";
  char first = text[0];
  if (first == '#' || (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))
    return said + ": the file has no comment or header lines (every line is a node: x and f(x))";
  return said;
}

// The product's value for a token: the storage value itself (and no -0).
bool same_reading(long double got, const Token& t) {
  return got == t.value && !(got == 0 && std::signbit(got)) && std::signbit(got) == std::signbit(t.value);
}

std::string shown(long double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.21Lg", v);
  return text;
}

std::string node_row(int k, long double x, long double f) {
  std::string i = std::to_string(k);
  return "     X[" + i + "]=" + reference_fixed(x, 6, 2) + "  F[" + i + "]=" +
         reference_fixed(f, 6, 2) + "\r\n";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_input_data = data;
  fuzz_input_size = size;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Product p = run_product(bytes);
  const std::string why = p.ended ? "the run ended with " + std::to_string(p.end.exit_code) +
                                        " (" + p.end.diagnostic + "), n = " + std::to_string(p.n)
                                  : "a normal end, n = " + std::to_string(p.n);

  // The ends loading may have, and n in its range.
  const int code = p.end.exit_code;
  FUZZ_CHECK(!p.ended || code == RUNTIME_INVALID_NUMERIC_FORMAT || code == RUNTIME_FLOATING_OVERFLOW ||
                 code == RUNTIME_DISK_READ || code == EXIT_TOO_MANY_NODES,
             why);
  FUZZ_CHECK(p.n >= -1 && p.n <= MAX_NODES - 1, why);
  FUZZ_CHECK(p.open_handles == 0, "open handles after the run: " + std::to_string(p.open_handles));
  const std::string title = cp866("       Исходные данные по задаче") + "\r\n\r\n";
  FUZZ_CHECK(p.results_exist && p.results.starts_with(title),
             "the results file does not begin with the title: \"" + escaped(p.results) + "\"");

  const Expected x = model(bytes);
  FUZZ_CHECK(p.X.size() >= x.X.size(), why + "; the model read " + std::to_string(x.X.size()) +
                                           " whole nodes");
  std::string results = title;
  for (size_t k = 0; k < x.X.size(); ++k) {
    FUZZ_CHECK(same_reading(p.X[k], x.X[k]), "X[" + std::to_string(k) + "] = " + shown(p.X[k]) +
                                                 " from '" + x.X[k].text + "', expected " +
                                                 shown(x.X[k].value) + "; " + why);
    FUZZ_CHECK(same_reading(p.F[k], x.F[k]), "F[" + std::to_string(k) + "] = " + shown(p.F[k]) +
                                                 " from '" + x.F[k].text + "', expected " +
                                                 shown(x.F[k].value) + "; " + why);
    results += node_row(static_cast<int>(k), p.X[k], p.F[k]);
  }
  switch (x.end) {
    case Expected::NORMAL:
      FUZZ_CHECK(!p.ended, why + "; expected a normal end");
      FUZZ_CHECK(p.n == static_cast<int>(x.X.size()) - 1,
                 why + "; expected n = " + std::to_string(x.X.size() - 1));
      results += "\r\n" + cp866("            Коэффициенты сплайнов") + "\r\n\r\n";
      FUZZ_CHECK(p.reports.empty(), why + "; a report at the console");
      break;
    case Expected::TOO_MANY_NODES:
      FUZZ_CHECK(p.ended && p.end.kind == RunEnd::REPORTED && code == EXIT_TOO_MANY_NODES &&
                     p.n == MAX_NODES - 1,
                 why + "; expected the end of a 102nd node");
      FUZZ_CHECK(p.reports.size() == 1 && p.reports[0] == cp866(TOO_MANY_NODES_LINE),
                 why + "; the console's reports are not the message");
      FUZZ_CHECK(shown_message(p.end.diagnostic) == std::string(INPUT) + ":" +
                                                         std::to_string(x.extra_line) +
                                         ": a 102nd node: at most 101 nodes are read; the "
                                         "results file holds the first 101",
                 why + "; expected the 102nd node at line " + std::to_string(x.extra_line));
      break;
    case Expected::ENDS_AT_TOKEN: {
      const Token& t = x.failed;
      std::string where = std::string(INPUT) + ":" + std::to_string(t.line) + ":" +
                          std::to_string(t.column) + ": '" + shown_token(t.text) + "'";
      std::string not_a_number = std::string(INPUT) + ":" + not_a_number_text(t);
      std::string too_large = where + " is too large for a stored real";
      // The message as a person reads it: the token's controls and invalid UTF-8 escaped.
      std::string said = p.ended ? shown_message(p.end.diagnostic) : std::string();
      bool as_106 = p.ended && p.end.kind == RunEnd::RUNTIME_ERROR &&
                    code == RUNTIME_INVALID_NUMERIC_FORMAT && p.end.place == PLACE_READ_NODE &&
                    said == not_a_number;
      bool as_205 = p.ended && p.end.kind == RunEnd::RUNTIME_ERROR &&
                    code == RUNTIME_FLOATING_OVERFLOW && p.end.place == PLACE_STORE &&
                    said == too_large;
      bool right = t.kind == Token::NOT_A_NUMBER ? as_106 : as_205;
      FUZZ_CHECK(right && p.n == x.failed_node,
                 why + "; expected the end at node " + std::to_string(x.failed_node) + ": " +
                     (t.kind == Token::NOT_A_NUMBER ? not_a_number : too_large));
      FUZZ_CHECK(p.reports.empty(), why + "; a report at the console");
      break;
    }
  }
  FUZZ_CHECK(p.later == x.warning,
             "warnings \"" + escaped(p.later) + "\", expected \"" + escaped(x.warning) + "\"");
  FUZZ_CHECK(p.results == results, "results file\n  product: \"" + escaped(p.results) +
                                       "\"\n  model:   \"" + escaped(results) + "\"");
  return 0;
}
