#pragma once

// The stateless image operations and colour-similarity measures in one include.
#include "core/image_ops/color_similarity.h"
#include "core/image_ops/image_encoding.h"
#include "core/image_ops/image_pixels.h"
#include "core/image_ops/image_threshold.h"
#include "core/image_ops/image_transform.h"
#include "core/image_ops/rgb_tolerance.h"
