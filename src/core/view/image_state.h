#pragma once

// How an image is shown: zoom, clockwise quarter turn and pan. The image data never changes.
struct ImageState
{
    // Screen pixels per image pixel.
    double scale = 1.0;
    // Clockwise, in degrees: 0, 90, 180 or 270.
    int rotation = 0;
    // Screen-pixel distance of the image centre from the widget centre.
    double offset_x = 0.0;
    double offset_y = 0.0;
};
