#pragma once
// A grid of ints (see BasicMatrix for its layout and refusals).
#include <cstdint>

#include "BasicMatrix.h"

class IntMatrix : public BasicMatrix<int> {
public:
    IntMatrix();
    ~IntMatrix() override;
};
