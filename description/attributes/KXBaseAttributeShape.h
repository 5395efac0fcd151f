#pragma once

#include <string>

#include "description/attributes/KXBaseAttributeModel.h"

class KXModelPolygon;

// A reference to a collision shape (a polygon or a circle). A copy refers to a deep clone of the
// shape, registered in the store when the shape is. Answers as "KXAttribute".
class KXBaseAttributeShape : public KXBaseAttributeModel<KXModelPolygon> {
public:
    KXBaseAttributeShape(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    KXBaseAttributeShape(const std::string& name, KXAttributeOwner* owner, const KXBaseAttributeShape& source);
    ~KXBaseAttributeShape() override;
};
