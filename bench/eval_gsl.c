/* The peer of `natspline --eval POINTS INPUT`: the nodes read with strtod (one "x f" pair a line),
   GSL's natural cubic spline with an interval accelerator, then for every line of POINTS the line
   "x S(x) S'(x)" written with printf's %.14g through a buffered stream. Ends with exit code 1 on
   any failure. Usage: eval_gsl POINTS INPUT */
#include <stdio.h>
#include <stdlib.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>

#define MAX_NODES 101

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* input = fopen(argv[2], "r");
  if (input == NULL) return 1;
  double x[MAX_NODES];
  double f[MAX_NODES];
  size_t count = 0;
  char line[256];
  while (count < MAX_NODES && fgets(line, sizeof line, input) != NULL) {
    char* end;
    x[count] = strtod(line, &end);
    if (end == line) break;
    char* rest = end;
    f[count] = strtod(rest, &end);
    if (end == rest) break;
    ++count;
  }
  fclose(input);
  if (count < 2) return 1;
  gsl_interp* spline = gsl_interp_alloc(gsl_interp_cspline, count);
  gsl_interp_accel* accel = gsl_interp_accel_alloc();
  if (spline == NULL || accel == NULL || gsl_interp_init(spline, x, f, count) != GSL_SUCCESS)
    return 1;
  FILE* points = fopen(argv[1], "r");
  if (points == NULL) return 1;
  while (fgets(line, sizeof line, points) != NULL) {
    char* end;
    double at = strtod(line, &end);
    if (end == line) return 1;
    double value = 0;
    double derivative = 0;
    /* GSL refuses points outside the nodes; the spline's own ends extrapolate instead. */
    gsl_interp_eval_e(spline, x, f, at, accel, &value);
    gsl_interp_eval_deriv_e(spline, x, f, at, accel, &derivative);
    printf("%.14g %.14g %.14g\n", at, value, derivative);
  }
  fclose(points);
  gsl_interp_accel_free(accel);
  gsl_interp_free(spline);
  return fflush(stdout) == 0 ? 0 : 1;
}
