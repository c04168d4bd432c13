// Test support: a field that counts how often it is activated and deactivated.
#pragma once

#include "fields/field.h"

class TCCountingField : public TCField {
public:
    int OnActivate(TCViewInterface* view, TCCaret* caret, int force) override
    {
        ++activations;
        return TCField::OnActivate(view, caret, force);
    }
    int OnDeActivate(TCViewInterface* view) override
    {
        ++deactivations;
        return TCField::OnDeActivate(view);
    }
    int activations = 0;
    int deactivations = 0;
};
