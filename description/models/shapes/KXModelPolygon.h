#pragma once

#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "description/models/KXModelFamily.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"

// Collision shape: an ordered list of vertices in points relative to the object's anchor, and a
// one-way collision direction (zero: every direction collides). Editing puts no bound on the list;
// reading keeps the first 8 vertices. Makes the Box2D fixture definition of a body.
class KXModelPolygon : public KXModel {
    KX_MODEL_FAMILY(KXModelPolygon, KXModel, "")

public:
    // No vertices, zero one-way direction.
    explicit KXModelPolygon(const std::string& name);
    // The root copy, then the vertices and the one-way direction.
    KXModelPolygon(const KXModelPolygon& source);

    // The root's keys, then "points" and "oneWayCollisionVector".
    void registerKeys() override;
    // The root's map, then "points" (array of [x, y] float32) and "oneWayCollisionVector".
    void pack(KXMessagePackMap& map) override;
    // The root's values; each present key replaces its member; then keeps the first 8 vertices.
    // A malformed value throws msgpack's type error and leaves its member unchanged.
    void unpack(const KXMessagePackMap& map) override;
    // Appends the listed "{x,y}" points silently to those held; the direction from its text (zero
    // when absent).
    void initWithDictionary(sg::SGDictionary* dictionary) override;
    sg::SGDictionary* attributesDictionary() const override;

    int pointCount() const { return static_cast<int>(m_points.size()); }
    // The vertex at the index; the zero point for an index outside the list.
    sg::SGPoint point(int index) const;
    const std::vector<sg::SGPoint>& points() const { return m_points; }
    bool isEmpty() const { return m_points.empty(); }
    sg::SGPoint oneWayCollisionVector() const { return m_oneWayCollisionVector; }

    // Editing: each change notifies the listeners once unless silent.
    virtual void addPoint(const sg::SGPoint& point, bool silent);
    // An index equal to the count appends, a lower one inserts before that vertex, a higher one does
    // nothing.
    virtual void insertPoint(int index, const sg::SGPoint& point, bool silent);
    // Nothing for an index outside the list.
    virtual void removePoint(int index, bool silent);
    // Replaces the vertex (notifies even when equal); nothing for an index outside the list.
    virtual void setPoint(int index, const sg::SGPoint& point, bool silent);
    // Truncated cross products of consecutive triples keep the first one's sign; false below 3
    // vertices.
    virtual bool isConvex() const;
    // Appends the four corners of a centred rectangle moved by -offset (120 x 80 unless both sides
    // are above 0), after the vertices held.
    virtual void addRectangle(const sg::SGSize& size, const sg::SGPoint& offset, bool silent);
    // Empties the list; nothing at all when it is empty.
    void removeAllPoints(bool silent);

    // Box2D's default definition with a new shape at this scale (20 points per metre, y negated), or
    // a null shape when none can be made; the caller deletes the shape.
    b2FixtureDef createFixtureDef(float scaleX, float scaleY) const;
    // Whether createFixtureDef would give a shape, without building one.
    bool isValidShape(float scaleX, float scaleY) const;

protected:
    std::vector<sg::SGPoint> m_points;

private:
    // The first 64 vertices in metres at the scale.
    std::vector<b2Vec2> physicsVertices(float scaleX, float scaleY) const;
    // For exactly this class: at least 3 vertices, none of the first 8 within 0.05 m of an earlier
    // one, and not all on one line.
    static bool isBuildablePolygon(const std::vector<b2Vec2>& vertices);

    sg::SGPoint m_oneWayCollisionVector;
};
