#pragma once

#include <string>

#include "description/models/shapes/KXModelPolygon.h"

// Circular collision shape: point 0 is the centre, point 1 a point on the circle. Its editing
// operations keep at most those two points; it always counts as convex.
class KXModelCircle : public KXModelPolygon {
    KX_MODEL_FAMILY(KXModelCircle, KXModelPolygon, "")

public:
    // Radius of the circle that insertPoint and addRectangle make when they have nothing to fit.
    static constexpr int kDefaultRadius = 30;

    explicit KXModelCircle(const std::string& name);
    KXModelCircle(const KXModelCircle& source);

    // Distance from point 0 to point 1 (a missing point 1 reads as the origin); 0 without points.
    float radius() const;

    // Appends while the circle has at most one point.
    void addPoint(const sg::SGPoint& point, bool silent) override;
    // On an empty circle: the centre (0, 0) and the rim (30, 0); otherwise nothing.
    void insertPoint(int index, const sg::SGPoint& point, bool silent) override;
    // Removes every point, whatever the index.
    void removePoint(int index, bool silent) override;
    // Moving the centre moves the rim point with it, so the radius stays.
    void setPoint(int index, const sg::SGPoint& point, bool silent) override;
    bool isConvex() const override { return true; }
    // Centre -offset and rim at radius (width + height) / 5 (30 when neither side is above 0);
    // notifies unless silent even when nothing was added.
    void addRectangle(const sg::SGSize& size, const sg::SGPoint& offset, bool silent) override;
};
