// The seven basic drawing objects: line, rectangle, rounded rectangle, arc, pie, ellipse and
// polygon. They add no stored data to TCDrawObj; each fixes its kind and clones as its own class.
#pragma once

#include "drawing/drawobj.h"

class TCDrawLine : public TCDrawObj {
public:
    TCDrawLine() { m_kind = kLine; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawLine>(); }
    int32_t m_lineValue = 0;
};

class TCDrawRectangle : public TCDrawObj {
public:
    TCDrawRectangle() { m_kind = kRectangle; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawRectangle>(); }
};

class TCDrawRoundRect : public TCDrawObj {
public:
    TCDrawRoundRect() { m_kind = kRoundRect; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawRoundRect>(); }
};

class TCDrawArc : public TCDrawObj {
public:
    TCDrawArc() { m_kind = kArc; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawArc>(); }
};

class TCDrawPie : public TCDrawObj {
public:
    TCDrawPie() { m_kind = kPie; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawPie>(); }
};

class TCDrawEllipse : public TCDrawObj {
public:
    TCDrawEllipse() { m_kind = kEllipse; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawEllipse>(); }
};

class TCDrawPoly : public TCDrawObj {
public:
    TCDrawPoly() { m_kind = kPoly; }
    std::unique_ptr<TCDrawObj> Clone() const override { return CloneAs<TCDrawPoly>(); }
};
