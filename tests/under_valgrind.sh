#!/bin/sh
# The program under valgrind's memcheck, for the end-to-end tests: SPLINE_UNDER_VALGRIND names the
# built program; a memory error or a definite leak ends the run with 99 instead of its own code.
exec valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
  --show-leak-kinds=definite "$SPLINE_UNDER_VALGRIND" "$@"
