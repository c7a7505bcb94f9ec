/* A minimal peer of the headless computing run, for the process benchmark: the same three answer
   lines on standard input (Enter, input data file name, results file name), the nodes read with
   doubles, GSL's natural cubic spline, a report of the same layout. Ends with exit code 1 on any
   failure; no plot. */
#include <stdio.h>
#include <string.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>

/* Sizes both node arrays and bounds the read loop, so nodes past the 101st in the input are left
   unread without an error. */
#define MAX_NODES 101

/* The texts are spelled in octal escapes, so the bytes written do not depend on the encoding of
   this source. */
static const char TITLE[] =
    "       \210\341\345\256\244\255\353\245 \244\240\255\255\353\245 \257\256 \247\240\244\240\347\245";
static const char COEFFICIENT_HEADING[] =
    "            \212\256\355\344\344\250\346\250\245\255\342\353 \341\257\253\240\251\255\256\242";
static const char MIDPOINT_HEADING[] =
    "                         \207\255\240\347\245\255\250\357 \344\343\255\252\346\250\250 \242 "
    "\343\247\253\240\345";
static const char AT_X[] = " \217\340\250 x = ";
static const char VALUE[] = " \247\255\240\347\245\255\250\245 \344\343\255\252\346\250\250 =  ";
static const char DERIVATIVE[] =
    " \247\255\240\347\245\255\250\245 \257\340\256\250\247\242\256\244\255\256\251 =";

/* Cuts the line at its first CR or LF, so answers with either line ending give the same name. At
   the end of input the answer is the empty string. */
static void read_answer(char* line, size_t size) {
  if (fgets(line, (int)size, stdin) == NULL) line[0] = '\0';
  line[strcspn(line, "\r\n")] = '\0';
}

int main(void) {
  char line[256];
  char input_name[256];
  char results_name[256];
  /* The first answer is read only to be passed over; without this call the two names would shift
     by one line. */
  read_answer(line, sizeof line);
  read_answer(input_name, sizeof input_name);
  read_answer(results_name, sizeof results_name);

  FILE* input = fopen(input_name, "r");
  if (input == NULL) return 1;
  /* Binary mode, so the "\r\n" of the formats reaches the file unchanged on any system. */
  FILE* results = fopen(results_name, "wb");
  if (results == NULL) return 1;

  double x[MAX_NODES];
  double f[MAX_NODES];
  int count = 0;
  fprintf(results, "%s\r\n\r\n", TITLE);
  /* The count is tested before the read, so no element past the arrays is ever addressed. Reading
     ends at the end of the file or at the first pair that is not two numbers. */
  while (count < MAX_NODES && fscanf(input, "%lf %lf", &x[count], &f[count]) == 2) {
    fprintf(results, "     X[%d]=%6.2f  F[%d]=%6.2f\r\n", count, x[count], count, f[count]);
    ++count;
  }
  fclose(input);
  fprintf(results, "\r\n%s\r\n\r\n", COEFFICIENT_HEADING);

  /* GSL's cubic spline needs at least 3 points; with fewer, the report has its headings and the
     echoed nodes but no rows. */
  if (count >= 3) {
    gsl_interp* spline = gsl_interp_alloc(gsl_interp_cspline, (size_t)count);
    gsl_interp_accel* accel = gsl_interp_accel_alloc();
    if (spline == NULL || accel == NULL || gsl_interp_init(spline, x, f, (size_t)count) != GSL_SUCCESS)
      return 1;
    for (int i = 1; i < count; ++i) {
      double h = x[i] - x[i - 1];
      /* On the interval from x[i-1] the spline is f[i-1] + b t + c t^2 + d t^3, so b is the first
         derivative at the left node and c half the second. */
      double b = gsl_interp_eval_deriv(spline, x, f, x[i - 1], accel);
      double c = gsl_interp_eval_deriv2(spline, x, f, x[i - 1], accel) / 2;
      /* A natural spline has a zero second derivative at its last node, so 0 stands there without
         an evaluation. */
      double c_next = i == count - 1 ? 0 : gsl_interp_eval_deriv2(spline, x, f, x[i], accel) / 2;
      /* Half the second derivative grows along the interval as c + 3 d t and must reach c_next at
         t = h. With h = 2, c = 0 and c_next = 3, d is 3 / 6 = 0.5. */
      double d = (c_next - c) / (h * 3);
      fprintf(results, "A[%d]= %6.3f  b[%d]=%6.3f  c[%d]=  %6.3f  d[%d]=  %6.3f\r\n", i, f[i - 1], i,
              b, i, c, i, d);
    }
    fprintf(results, "\r\n%s\r\n\r\n", MIDPOINT_HEADING);
    for (int i = 1; i < count; ++i) {
      double m = x[i - 1] + (x[i] - x[i - 1]) / 2;
      double value = gsl_interp_eval(spline, x, f, m, accel);
      double derivative = gsl_interp_eval_deriv(spline, x, f, m, accel);
      fprintf(results, "%s%6.2f%s%6.3f%s%6.3f\r\n", AT_X, m, VALUE, value, DERIVATIVE, derivative);
    }
    gsl_interp_accel_free(accel);
    gsl_interp_free(spline);
  } else {
    fprintf(results, "\r\n%s\r\n\r\n", MIDPOINT_HEADING);
  }
  /* Closing flushes what is still buffered, so a write that fails at this point still gives exit
     code 1. */
  return fclose(results) == 0 ? 0 : 1;
}
