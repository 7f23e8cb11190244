#pragma once
// A grid of floats (see BasicMatrix for its layout and refusals).
#include <cstdint>

#include "BasicMatrix.h"

class FloatMatrix : public BasicMatrix<float> {
public:
    FloatMatrix();
    ~FloatMatrix() override;
};
