/*
 * Holds a collision shape as a vertex list, edits and serialises it, and turns it into a Box2D
 * fixture definition. For physics, physicsVertices converts the points to metres,
 * isBuildablePolygon judges them, and createFixtureDef picks the shape by the object's exact
 * class. isValidShape goes through the same decisions without building a shape, so a change to one
 * of the two must be made in the other.
 */
#include "description/models/shapes/KXModelPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/models/shapes/KXModelCircle.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

namespace {

// Applied by unpack only; the dictionary form and the editing methods can leave a longer list.
constexpr std::size_t kLoadedVertexLimit = 8;
constexpr std::size_t kConvertedVertexLimit = 64;
// At scale 1 a side of 120 points becomes 6 m.
constexpr float kPointsToMetres = 0.05f;
// Two vertices closer than 0.05 m leave no polygon.
constexpr float kMinimumSquaredDistance = 0.0025f;
// SetAsBox takes half extents, so the box measures 3.2 m by 3.2 m.
constexpr float kDefaultBoxHalfWidth = 1.6f;
constexpr float kDefaultRectangleWidth = 120.0f;
constexpr float kDefaultRectangleHeight = 80.0f;

// The sign of v truncated toward zero: a magnitude below 1 (or NaN) counts as 0.
int truncatedSign(float v)
{
    // Written as a negated >= because that comparison is false for NaN; a plain "< 1" would let
    // NaN through to the sign test.
    if (!(std::fabs(v) >= 1.0f)) {
        return 0;
    }
    return v > 0.0f ? 1 : -1;
}

sg::SGString* pointText(const sg::SGPoint& point)
{
    return sg::SGString::createWithFormat("{%f,%f}", static_cast<double>(point.x), static_cast<double>(point.y));
}

} // namespace

KXModelPolygon::KXModelPolygon(const std::string& name)
    : KXModel(name)
{
}

KXModelPolygon::KXModelPolygon(const KXModelPolygon& source)
    : KXModel(source)
    , m_points(source.m_points)
    , m_oneWayCollisionVector(source.m_oneWayCollisionVector)
{
}

// Serialisation

void KXModelPolygon::registerKeys()
{
    KXModel::registerKeys();
    // The same two names are used by pack, unpack and the dictionary form, so they must change
    // together.
    KXMessagePackKeys::collectKey("points");
    KXMessagePackKeys::collectKey("oneWayCollisionVector");
}

void KXModelPolygon::pack(KXMessagePackMap& map)
{
    KXModel::pack(map);
    map.put("points", m_points);
    map.put("oneWayCollisionVector", m_oneWayCollisionVector);
}

void KXModelPolygon::unpack(const KXMessagePackMap& map)
{
    KXModel::unpack(map);
    map.get("points", m_points);
    map.get("oneWayCollisionVector", m_oneWayCollisionVector);
    // The cut is made on the member itself, so a stored list of 10 keeps indexes 0 to 7 and a
    // later pack writes only those.
    if (m_points.size() > kLoadedVertexLimit) {
        m_points.resize(kLoadedVertexLimit);
    }
}

void KXModelPolygon::initWithDictionary(sg::SGDictionary* dictionary)
{
    KXModel::initWithDictionary(dictionary);
    if (dictionary == nullptr) {
        return;
    }
    if (auto* list = dynamic_cast<sg::SGArray*>(dictionary->objectForKey("points"))) {
        for (unsigned int i = 0; i < list->count(); ++i) {
            if (auto* text = dynamic_cast<sg::SGString*>(list->objectAtIndex(i))) {
                // Uses the virtual addPoint, so a subclass applies its own limit: a circle that
                // starts empty takes the first two points and ignores the rest. Entries that are
                // not strings are skipped.
                addPoint(text->pointValue(), true);
            }
        }
    }
    const sg::SGString* vector = dictionary->valueForKey("oneWayCollisionVector");
    // An absent or empty text resets the direction, whereas unpack keeps the old value when the
    // key is absent.
    m_oneWayCollisionVector = vector != nullptr && vector->length() != 0 ? vector->pointValue() : sg::SGPoint();
}

sg::SGDictionary* KXModelPolygon::attributesDictionary() const
{
    sg::SGDictionary* dictionary = KXModel::attributesDictionary();
    sg::SGArray* list = sg::SGArray::create();
    for (const sg::SGPoint& point : m_points) {
        list->addObject(pointText(point));
    }
    dictionary->setObject(list, "points");
    dictionary->setObject(pointText(m_oneWayCollisionVector), "oneWayCollisionVector");
    return dictionary;
}

// Vertices

sg::SGPoint KXModelPolygon::point(int index) const
{
    if (index < 0 || index >= pointCount()) {
        return sg::SGPoint();
    }
    return m_points[static_cast<std::size_t>(index)];
}

void KXModelPolygon::addPoint(const sg::SGPoint& point, bool silent)
{
    m_points.push_back(point);
    if (!silent) {
        notifyListeners();
    }
}

void KXModelPolygon::insertPoint(int index, const sg::SGPoint& point, bool silent)
{
    // The count itself is a valid index, because inserting at end() appends.
    if (index < 0 || index > pointCount()) {
        return;
    }
    m_points.insert(m_points.begin() + index, point);
    if (!silent) {
        notifyListeners();
    }
}

void KXModelPolygon::removePoint(int index, bool silent)
{
    if (index < 0 || index >= pointCount()) {
        return;
    }
    m_points.erase(m_points.begin() + index);
    if (!silent) {
        notifyListeners();
    }
}

void KXModelPolygon::setPoint(int index, const sg::SGPoint& point, bool silent)
{
    if (index < 0 || index >= pointCount()) {
        return;
    }
    m_points[static_cast<std::size_t>(index)] = point;
    if (!silent) {
        notifyListeners();
    }
}

void KXModelPolygon::removeAllPoints(bool silent)
{
    if (m_points.empty()) {
        return;
    }
    m_points.clear();
    if (!silent) {
        notifyListeners();
    }
}

// Goes round the outline with three consecutive vertices at a time, wrapping past the last one,
// and compares the turning direction at each corner with that of the first.
bool KXModelPolygon::isConvex() const
{
    const std::size_t n = m_points.size();
    if (n < 3) {
        return false;
    }
    int reference = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const sg::SGPoint& a = m_points[i];
        const sg::SGPoint& b = m_points[(i + 1) % n];
        const sg::SGPoint& c = m_points[(i + 2) % n];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        // Equals dy * (c.x - a.x) - dx * (c.y - a.y), the negated cross product of a to b and a to
        // c. For (0, 0), (10, 0), (10, 10) it is -100, so the sign is -1.
        const float v = c.x * dy - c.y * dx + dx * a.y - dy * a.x;
        const int k = truncatedSign(v);
        // Once the reference is not 0, a later corner fails when its sign is opposite and also
        // when it truncates to 0.
        if (i == 0) {
            reference = k;
        } else if ((reference < 0 && k >= 0) || (reference > 0 && k <= 0)) {
            return false;
        }
    }
    return true;
}

void KXModelPolygon::addRectangle(const sg::SGSize& size, const sg::SGPoint& offset, bool silent)
{
    double w = kDefaultRectangleWidth;
    double h = kDefaultRectangleHeight;
    // Both sides must be positive: 100 x 0 falls back to 120 x 80, where the circle would accept
    // the single side.
    if (size.width > 0.0f && size.height > 0.0f) {
        w = size.width;
        h = size.height;
    }
    const double ox = offset.x;
    const double oy = offset.y;
    auto corner = [ox, oy](double x, double y) {
        return sg::SGPoint(static_cast<float>(x - ox), static_cast<float>(y - oy));
    };
    // The corners follow the outline, since another order would make the sides cross. With the
    // default size and no offset they are (-60, -40), (60, -40), (60, 40) and (-60, 40).
    addPoint(corner(-w / 2, -h / 2), true);
    addPoint(corner(w / 2, -h / 2), true);
    addPoint(corner(w / 2, h / 2), true);
    addPoint(corner(-w / 2, h / 2), true);
    if (!silent) {
        notifyListeners();
    }
}

// Physics

std::vector<b2Vec2> KXModelPolygon::physicsVertices(float scaleX, float scaleY) const
{
    const float fx = scaleX * kPointsToMetres;
    // The minus turns the y axis over: at scale 1 the point (20, 40) becomes (1, -2) in metres.
    const float fy = scaleY * -kPointsToMetres;
    const std::size_t m = std::min(m_points.size(), kConvertedVertexLimit);
    std::vector<b2Vec2> vertices;
    vertices.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
        vertices.emplace_back(fx * m_points[i].x, fy * m_points[i].y);
    }
    return vertices;
}

bool KXModelPolygon::isBuildablePolygon(const std::vector<b2Vec2>& vertices)
{
    if (vertices.size() < 3) {
        return false;
    }
    // The same bound as the count in createFixtureDef, so the vertices judged here are the ones
    // that b2PolygonShape::Set receives.
    const std::size_t tested = std::min<std::size_t>(vertices.size(), b2_maxPolygonVertices);
    for (std::size_t i = 1; i < tested; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            // Compares squares to save the root. At scale 1 this rejects two vertices less than
            // one point apart, as one point is 0.05 m.
            if (b2DistanceSquared(vertices[i], vertices[j]) < kMinimumSquaredDistance) {
                return false;
            }
        }
    }
    // Box2D cannot hull vertices that lie on one line: its polygon set would stop on an assertion
    // or fall back to an unrelated box.
    const b2Vec2 edge = vertices[1] - vertices[0];
    for (std::size_t i = 2; i < tested; ++i) {
        // Half the cross product is the area of the triangle from the first two vertices to this
        // one; a single triangle with area is enough. For (0, 0), (1, 0), (2, 0), (0, 1) the third
        // vertex gives 0 and the fourth 0.5, so the result is true.
        if (0.5f * std::fabs(b2Cross(edge, vertices[i] - vertices[0])) > b2_epsilon) {
            return true;
        }
    }
    return false;
}

b2FixtureDef KXModelPolygon::createFixtureDef(float scaleX, float scaleY) const
{
    b2FixtureDef definition;
    // Stays null on the early returns below, which is how the caller learns that no shape could be
    // made.
    definition.shape = nullptr;
    const std::vector<b2Vec2> vertices = physicsVertices(scaleX, scaleY);
    if (vertices.empty()) {
        return definition;
    }
    // Compared for the exact class, so a subclass of the polygon does not take the polygon branch.
    const KXTypeId type = typeId();
    if (type == KXModelPolygon::staticType()) {
        if (!isBuildablePolygon(vertices)) {
            return definition;
        }
        // Only the first 8 vertices fit a Box2D polygon; the rest are left out.
        const auto count = static_cast<int32>(std::min<std::size_t>(vertices.size(), b2_maxPolygonVertices));
        // Box2D clones the shape when it creates a fixture, so this one remains the caller's to
        // delete.
        auto* shape = new b2PolygonShape();
        shape->Set(vertices.data(), count);
        definition.shape = shape;
    } else if (type == KXModelCircle::staticType()) {
        auto* shape = new b2CircleShape();
        shape->m_p = vertices.front();
        // A Box2D circle has one radius, so only the horizontal scale counts, and fabs keeps it
        // positive for a mirrored object. A radius of 30 points at scaleX -2 gives 3 m.
        shape->m_radius = std::fabs(scaleX) * (static_cast<const KXModelCircle*>(this)->radius() * kPointsToMetres);
        definition.shape = shape;
    } else {
        auto* shape = new b2PolygonShape();
        // For the remaining subclasses the box ignores both the vertices and the scale, but at
        // least one vertex is needed to get here.
        shape->SetAsBox(kDefaultBoxHalfWidth, kDefaultBoxHalfWidth);
        definition.shape = shape;
    }
    return definition;
}

bool KXModelPolygon::isValidShape(float scaleX, float scaleY) const
{
    const std::vector<b2Vec2> vertices = physicsVertices(scaleX, scaleY);
    if (vertices.empty()) {
        return false;
    }
    // For other classes one vertex is enough, because createFixtureDef then gives them a circle or
    // a box without further tests.
    if (typeId() != KXModelPolygon::staticType()) {
        return true;
    }
    return isBuildablePolygon(vertices);
}
