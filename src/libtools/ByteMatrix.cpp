/*
 * Out-of-line constructor and destructor of the byte grid; destruction releases its storage.
 */
#include "ByteMatrix.h"

ByteMatrix::ByteMatrix() = default;
ByteMatrix::~ByteMatrix() { Free(); }
