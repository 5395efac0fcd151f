#include "description/attributes/KXBaseAttributeFundamental.h"

// The one instantiation of each kind that the header declares.
template class KXBaseAttributeFundamental<float>;
template class KXBaseAttributeFundamental<std::int32_t>;
template class KXBaseAttributeFundamental<std::uint32_t>;
template class KXBaseAttributeFundamental<bool>;
