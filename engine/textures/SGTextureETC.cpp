/*
 * Refuses every file without opening it or creating a GL texture.
 */
#include "engine/textures/SGTextureETC.h"

namespace sg {

SGTextureETC::SGTextureETC() : m_name(0), m_width(0), m_height(0) {}

bool SGTextureETC::initWithFile(const char* /*path*/) { return false; }

}  // namespace sg
