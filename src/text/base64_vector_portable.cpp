// A processor without a vector encoder here: the scalar code does it all.
#include "text/base64_vector.h"

namespace text {

Base64VectorEncoder DetectBase64VectorEncoder() { return {}; }

}  // namespace text
