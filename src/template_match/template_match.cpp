/*
 * Finds where a template image best matches inside a larger one, and exports this with C linkage.
 * Both buffers hold 4-byte pixels with their own row strides. They are reduced to three channels
 * and scored with OpenCV's normalized correlation coefficient, and the top-left position of the
 * highest score is returned. The return value is 0 on success, 1 for bad arguments and 2 when
 * OpenCV throws.
 */
#include "core/screen_match/template_match_api.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <exception>

// The image search's correlation, kept in a module of its own (see template_match_api.h).
extern "C" __attribute__((visibility("default"))) int
qrv_match_template_v1(const unsigned char *image, int width, int height, long long stride,
                      const unsigned char *templ, int templ_width, int templ_height,
                      long long templ_stride, int *best_x, int *best_y, double *best_score)
{
    // A template larger than the image in either direction has no position to score.
    if (!image || !templ || width <= 0 || height <= 0 || templ_width <= 0 || templ_height <= 0 ||
        templ_width > width || templ_height > height)
        return 1;
    try {
        // Wrapped, not copied; only the three colour channels take part.
        const cv::Mat image4(height, width, CV_8UC4, const_cast<unsigned char *>(image),
                             size_t(stride));
        const cv::Mat templ4(templ_height, templ_width, CV_8UC4,
                             const_cast<unsigned char *>(templ), size_t(templ_stride));
        cv::Mat image3, templ3, scores;
        cv::cvtColor(image4, image3, cv::COLOR_BGRA2BGR);
        cv::cvtColor(templ4, templ3, cv::COLOR_BGRA2BGR);
        // The score map is (width - templ_width + 1) by (height - templ_height + 1), with scores
        // between -1 and 1.
        cv::matchTemplate(image3, templ3, scores, cv::TM_CCOEFF_NORMED);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
        *best_x = at.x;
        *best_y = at.y;
        *best_score = best;
        return 0;
    } catch (const std::exception &) {
        return 2;
    }
}
