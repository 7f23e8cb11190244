/*
 * Constructor and destructor of the float grid; destruction calls BasicMatrix's Free.
 */
#include "FloatMatrix.h"

FloatMatrix::FloatMatrix() = default;
FloatMatrix::~FloatMatrix() { Free(); }
