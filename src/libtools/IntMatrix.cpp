/*
 * Constructor and destructor of the int grid; destruction calls BasicMatrix's Free.
 */
#include "IntMatrix.h"

IntMatrix::IntMatrix() = default;
IntMatrix::~IntMatrix() { Free(); }
