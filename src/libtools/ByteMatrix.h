#pragma once
// A grid of bytes (see BasicMatrix for its layout and refusals).
#include <cstdint>

#include "BasicMatrix.h"

class ByteMatrix : public BasicMatrix<std::uint8_t> {
public:
    ByteMatrix();
    ~ByteMatrix() override;
};
