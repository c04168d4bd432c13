// The shape description: what a drawing pass knows of the exact geometry of the shape it draws,
// handed to the fill renderers so that a gradient is clipped to the true ellipse, pie or rounded
// rectangle rather than to the polygon. Cleared to zero and filled for every drawing.
#pragma once

#include <cstdint>

struct tagSHAPEDESC {
    struct Box {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    int32_t kind = 0;          // the object's kind; a rounded rectangle of radius 0 is 1
    int32_t autoShapeCode = 0; // auto-shapes only
    double rotation = 0;       // degrees
    int32_t pointDefined = 0;  // rotated or sheared: drawn through a world transform
    int32_t reserved1[2] = {0, 0};
    int32_t unrotatedRect[4] = {0, 0, 0, 0};
    int32_t boundsRect[4] = {0, 0, 0, 0};
    int32_t reserved2[4] = {0, 0, 0, 0};
    double shearX = 0, shearY = 0;
    int32_t cornerWidth = 0, cornerHeight = 0;
    double startAngle = 0, endAngle = 0;
    int32_t roundFlag = 0;
    int32_t closed = 0;
    int32_t shadowPass = 0;
    int32_t shadowDx = 0, shadowDy = 0;
    int32_t outlinePresent = 0;
    const void* outlinePoints = nullptr; // auto-shapes: TPoint array
    const uint8_t* outlineTypes = nullptr;
    int32_t outlineCount = 0;
    int32_t reserved3 = 0;
    int32_t ellipseValid = 0;
    Box ellipseBox;
    int32_t pieValid = 0;
    Box pieBox;
    float pieStart = 0, pieSweep = 0;
    int32_t arcValid = 0;
    Box arcBox;
    float arcStart = 0, arcSweep = 0;
    int32_t rectValid = 0;
    Box rectBox;
    int32_t roundRectValid = 0;
    Box roundRectBox;
    int32_t radiusX = 0, radiusY = 0, roundRectRight = 0, roundRectBottom = 0;
};

struct tagDRAWSHAPE;
// The part of a description a picture fill reads.
tagDRAWSHAPE ToDrawShape(const tagSHAPEDESC& desc);
