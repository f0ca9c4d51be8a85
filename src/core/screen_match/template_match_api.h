#pragma once

// The one function of the template-matching module (built apart from the core, since the library
// it links is large): both images are 32-bit pixels in memory order B, G, R, X; X is ignored.
// Finds the top-left position with the highest normalised correlation coefficient over the
// three colour channels (the first in row order among equal ones). Answers 0 on success.
extern "C" {
typedef int (*qrv_match_template_fn)(const unsigned char *image, int width, int height,
                                     long long stride, const unsigned char *templ, int templ_width,
                                     int templ_height, long long templ_stride, int *best_x,
                                     int *best_y, double *best_score);
}

#define QRV_TEMPLATE_MATCH_SYMBOL "qrv_match_template_v1"
// Beside the program, below its folder; the platform's prefix and suffix are added on loading.
#define QRV_TEMPLATE_MATCH_MODULE "qrv_template_match"
