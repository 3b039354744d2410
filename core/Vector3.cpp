/*
 * Applies a matrix to a vector in place and formats a vector as readable text.
 */
#include "core/Vector3.h"

#include "core/Matrix.h"
#include "core/StringUtils.h"

void Vector3::transform(const Matrix& m) {
    *this = m.transformPoint(*this);
}

std::string Vector3::toString() const {
    return "(" + floatToString(x) + ", " + floatToString(y) + ", " + floatToString(z) + ")";
}
