#include "task/loading.h"

#include <initializer_list>
#include <string>

#include "platform/run_end.h"
#include "platform/translation.h"
#include "screens/dialogue.h"
#include "task/decimal.h"
#include "task/evaluation.h"
#include "task/results_file.h"

namespace {
constexpr int CTRL_Z = KEY_CTRL_Z;
// The most bytes read_real gathers for one token; the buffer in mending has the same size, so
// every token fits there.
constexpr size_t MAX_TOKEN = 64;
constexpr int INVALID_NUMERIC_FORMAT = RUNTIME_INVALID_NUMERIC_FORMAT;
static_assert(MAX_TOKEN <= LITERAL_MAX, "parse_literal takes every token");

// Cuts the name to USED_NAME_LENGTH and adds no terminator: name_length alone says where it ends.
void take_name(const char* typed, size_t length, char* name, size_t& name_length) {
  name_length = length < USED_NAME_LENGTH ? length : USED_NAME_LENGTH;
  // cppcheck-suppress knownConditionTrueFalse ; the dialogue sets the typed lengths
  for (size_t i = 0; i < name_length; ++i) name[i] = typed[i];
}

// What a file of two bytes a character is to become.
const char* utf16_mending() {
  return tr(": save it as plain text (UTF-8 or ASCII), the numbers separated by spaces or tabs");
}

// How to mend a token that is no number, where its bytes show a usual cause; empty when they
// show none. Only for a message: never made for a number that reads.
std::string mending(const char* token, size_t length, const char* line_is) {
  size_t commas = 0;
  size_t comma = 0;
  for (size_t i = 0; i < length; ++i)
    if (token[i] == ',') ++commas, comma = i;
  if (commas > 0) {
    char point[MAX_TOKEN];
    for (size_t i = 0; i < length; ++i) point[i] = i == comma ? '.' : token[i];
    Extended value = 0;
    if (commas == 1 && comma + 1 < length && parse_literal(point, length, value))
      return tr(": the decimal mark is a point (printf, awk and seq write commas in a Russian "
                "locale; run them with LC_NUMERIC=C)");
    return tr(": the numbers of a line are separated by blanks, not commas");
  }
  for (size_t i = 0; i < length; ++i)
    if (token[i] == ';')
      return tr(": the numbers of a line are separated by blanks (spaces or tabs), not semicolons");
  char first = token[0];
  if (first == '#' || (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))
    return filled(tr(": the file has no comment or header lines (every line is %s)"), {tr(line_is)});
  return {};
}

// The console's message, and on standard error where the 102nd node stands and what was kept.
[[noreturn]] void too_many_nodes(Console& console, const InputFile& input,
                                 const OutputFile& results) {
  static constexpr Cp866Text MESSAGE(TOO_MANY_NODES_LINE);
  console_report(console, MESSAGE);
  static_assert(MAX_NODES == 101, "the words below count the nodes");
  const char* kept = results.discarding     ? ""
                     : results.name.empty() ? tr("; the report holds the first 101")
                                            : tr("; the results file holds the first 101");
  end_run(EXIT_TOO_MANY_NODES, filled(tr("%s:%s: a 102nd node: at most 101 nodes are read%s"),
                                      {shown_name(input), std::to_string(input.line), kept}));
}
}  // namespace

// Looks at the next byte only and skips nothing, so a caller that wants blanks ignored must pass
// them first, as load_nodes does before F. A negative peek counts as the end.
bool at_end_of_file(InputFile& file) {
  int next = input_peek(file);
  return next < 0 || next == CTRL_Z;
}

// Leaves the input at the first byte of the next number. A true result is to be believed only
// after check_input, which the callers run before they act on it.
bool at_end_of_data(InputFile& file) {
  int next = input_peek(file);
  // Ctrl-Z is itself a control code below 32, so without its own test it would be skipped as a
  // blank and the data after it would be read.
  while (next >= 0 && next <= 32 && next != CTRL_Z) {
    input_advance(file);
    next = input_peek(file);
  }
  return next < 0 || next == CTRL_Z;
}

Real read_real(InputFile& file, const char* line_is) {
  if (file.error != 0) return Real();
  int next = input_peek(file);
  bool beside_nul = false;  // a NUL byte just before or after the token: text of two bytes a character
  while (next >= 0 && next <= 32 && next != CTRL_Z) {
    beside_nul = next == 0;
    input_advance(file);
    next = input_peek(file);
  }
  if (next < 0 || next == CTRL_Z) return Real();
  long line = file.line;
  long column = file.column;
  char token[MAX_TOKEN];
  size_t length = input_take_token(file, token, MAX_TOKEN);
  next = input_peek(file);
  auto where = [&]() __attribute__((cold)) {  // only for a message: not made for every number
    return std::to_string(line) + ":" + std::to_string(column) + ": '" +
           from_outside(std::string(token, length)) + "'";
  };
  Real stored;
  int error = store_literal(token, length, stored);
  if (error < 0) {
    file.error = INVALID_NUMERIC_FORMAT;
    static constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
    std::string start(token, length < 3 ? length : 3);
    beside_nul = beside_nul || next == 0;
    if (line == 1 && column == 1 && start == BYTE_ORDER_MARK)
      file.detail = tr("1:1: the file begins with a UTF-8 byte-order mark (bytes EF BB BF): save it "
                       "without one");
    else if (line == 1 && column == 1 && (start.rfind("\xFF\xFE", 0) == 0 ||
                                           start.rfind("\xFE\xFF", 0) == 0))
      file.detail = filled(tr("1:1: the file is UTF-16 text (it begins with the bytes %s)"),
                           {start[0] == '\xFF' ? "FF FE" : "FE FF"}) +
                    utf16_mending();
    else if (beside_nul)
      file.detail = filled(tr("%s:%s: the file holds NUL bytes, as UTF-16 text does"),
                           {std::to_string(line), std::to_string(column)}) +
                    utf16_mending();
    else
      file.detail = filled(tr("%s is not a number"), {where()}) + mending(token, length, line_is);
    return Real();
  }
  if (error != 0)  // too large for storage
    runtime_error(error, PLACE_STORE,
                  filled(tr("%s:%s is too large for a stored real"), {shown_name(file), where()}));
  return stored;
}

void skip_line(InputFile& file) {
  if (file.error != 0) return;
  // Stops in front of Ctrl-Z without consuming it, so the next at_end_of_data still sees the end.
  for (int next = input_peek(file); next >= 0 && next != CTRL_Z; next = input_peek(file)) {
    input_advance(file);
    if (next == '\n') return;
    if (next == '\r') {
      // CR LF is taken as one line end; a LF left behind would look like an additional empty line.
      if (input_peek(file) == '\n') input_advance(file);
      return;
    }
  }
}

void check_input(const InputFile& file, unsigned place) {
  if (file.error == 0) return;
  // A detail already holds line and column, as read_real leaves it for a bad token; other failures
  // are described from the file's state.
  if (!file.detail.empty()) runtime_error(file.error, place, shown_name(file) + ":" + file.detail);
  runtime_error(file.error, place, describe_input_failure(file));
}

void check_output(const OutputFile& file, unsigned place) {
  if (file.error == 0) return;
  runtime_error(file.error, place, describe_output_failure(file));
}

void load_nodes(Console& console, InputFile& input, ProblemData& problem, OutputFile& results,
                Messages& messages) {
  problem.n = -1;
  bool warned = false;
  write_title_lines(results);
  for (;;) {
    // The end of the data before the first number of a node ends the loading: blank and empty
    // lines after the last node add nothing.
    bool at_end = at_end_of_data(input);
    check_input(input, PLACE_END_OF_FILE);
    if (at_end) break;
    if (problem.n == MAX_NODES - 1) too_many_nodes(console, input, results);
    problem.n = static_cast<int16_t>(problem.n + 1);
    long line = input.line;  // where the node's x stands
    problem.X[problem.n] = read_real(input);
    bool f_missing = false;
    bool f_on_next_line = false;
    if (input.error == 0) {  // the blanks before F: does a line end, or the data, come first?
      for (int next = input_peek(input); next >= 0 && next <= 32 && next != CTRL_Z;
           next = input_peek(input))
        input_advance(input);
      f_on_next_line = input.line != line;
      f_missing = at_end_of_file(input);
    }
    problem.F[problem.n] = read_real(input);
    skip_line(input);
    check_input(input, PLACE_READ_NODE);
    if ((f_missing || f_on_next_line) && !warned) {
      warned = true;
      messages.warning(filled(f_missing ? tr("%s:%s: node %s has no value: F is 0 (the data ended "
                                             "after its x)")
                                        : tr("%s:%s: node %s takes its value F from the next line"),
                              {shown_name(input), std::to_string(line), std::to_string(problem.n)}));
    }
    write_node_row(results, problem.n, problem.X[problem.n], problem.F[problem.n]);
  }
  write_coefficient_heading(results);
}

void load_files(const LoadRequest& request, Console& console, TextFiles& files,
                ProblemData& problem, OutputFile& results, Messages& messages) {
  Points* points = request.points;
  InputFile input;
  input_open(input, files, request.input_name, request.input_length);
  if (input.error == RUNTIME_FILE_NOT_FOUND && request.answers_piped)
    runtime_error(input.error, PLACE_OPEN_INPUT,
                  describe_input_failure(input) + "\n" +
                      filled(tr("the answers came from standard input: its first line is the Enter "
                                "of the title screen, the second the input file's name; to read "
                                "nodes from standard input, run '%s - [RESULTS]'"),
                             {PROGRAM_NAME}));
  check_input(input, PLACE_OPEN_INPUT);
  if (points != nullptr) open_points(files, *points, input);
  // The points are read after the report is written: a report over them would lose them.
  std::string results_path(request.results_name, request.results_length);
  if (points != nullptr && request.results_length > 0 &&
      (points->name.empty() ? files.is_standard_stream(results_path, 0)
                            : files.same_file(results_path, points->name)))
    runtime_error(RUNTIME_ACCESS_DENIED, PLACE_CREATE_RESULTS,
                  filled(tr("'%s' is the points file itself: it is not emptied"),
                         {from_outside(results_path)}));
  output_create(results, files, request.results_name, request.results_length, input);
  if (results.error == RUNTIME_ACCESS_DENIED && results.reason == 0)
    runtime_error(results.error, PLACE_CREATE_RESULTS,
                  filled(tr("'%s' is the input data file itself: it is not emptied"),
                         {shown_name(results)}));
  check_output(results, PLACE_CREATE_RESULTS);
  load_nodes(console, input, problem, results, messages);
  input_close(input);
  check_input(input, PLACE_CLOSE_INPUT);
}

void check_pictures(TextFiles& files, const PictureFiles& pictures, const std::string& input_name,
                    const std::string& results_name, const std::string* points_name) {
  struct Data {
    const std::string* name;  // nullptr: none in this run
    int stream;               // what an empty name is: the standard input (0) or output (1)
    const char* what;
  };
  const Data data[] = {{&input_name, 0, marked("the picture '%s' would replace the input data file "
                                               "'%s'; nothing was written")},
                       {&results_name, 1, marked("the picture '%s' would replace the results file "
                                                 "'%s'; nothing was written")},
                       {points_name, 0, marked("the picture '%s' would replace the points file '%s'; "
                                               "nothing was written")}};
  for (const std::string* picture : {&pictures.png, &pictures.svg}) {
    if (picture->empty()) continue;
    for (const Data& file : data) {
      if (file.name == nullptr) continue;
      // An empty name is the standard stream, which may be a file too (`< nodes.dat`, `> out`).
      bool same = file.name->empty() ? files.is_standard_stream(*picture, file.stream)
                                     : files.same_file(*picture, *file.name);
      if (!same) continue;
      std::string name = !file.name->empty() ? from_outside(*file.name)
                         : file.stream == 0  ? tr("(standard input)")
                                             : tr("(standard output)");
      end_run(EXIT_PICTURE_REFUSED, filled(tr(file.what), {from_outside(*picture), name}));
    }
  }
}

void load_problem(Console& console, TextFiles& files, ProblemData& problem, OutputFile& results,
                  char results_file_name[MAX_NAME_LENGTH + 1], const PictureFiles& pictures,
                  Messages& messages) {
  char input_file_name[MAX_NAME_LENGTH + 1];
  size_t input_length = 0;
  size_t results_length = 0;
  bool lost = false;
  run_dialogue(console, input_file_name, input_length, results_file_name, results_length, lost);
  // A name with a character the code page lacks would open another file than the one meant.
  if (lost)
    end_run(EXIT_DATA_REFUSED,
            tr("a typed file name holds a character that code page 866 lacks; nothing was "
               "opened"));

  char input_name[USED_NAME_LENGTH];
  char results_name[USED_NAME_LENGTH];
  size_t input_name_length;
  size_t results_name_length;
  take_name(input_file_name, input_length, input_name, input_name_length);
  take_name(results_file_name, results_length, results_name, results_name_length);
  // The file system's names are UTF-8; the typed ones are code page 866.
  char input_path[4 * USED_NAME_LENGTH];
  char results_path[4 * USED_NAME_LENGTH];
  size_t input_path_length = cp866_text_to_utf8(input_name, input_name_length, input_path,
                                                sizeof input_path);
  size_t results_path_length = cp866_text_to_utf8(results_name, results_name_length,
                                                  results_path, sizeof results_path);
  check_pictures(files, pictures, std::string(input_path, input_path_length),
                 std::string(results_path, results_path_length));
  // An empty name: the report goes to the standard output; on a terminal it is shown as the
  // command line's report is there (UTF-8, LF), to files and pipes in its own bytes.
  if (results_path_length == 0 && files.standard_output_shows_utf8()) results.utf8 = true;
  load_files({input_path, input_path_length, results_path, results_path_length,
              console.reads_piped_lines()},
             console, files, problem, results, messages);
}
