/*
 * Ties a path's settings to named attributes through one shared table and carries its way points
 * beside them, since the table covers attributes only. Construction creates the attributes, or
 * re-binds them for a copy, and the getters then read through the bound pointers. The load and
 * save overrides each let the asset-object base do its part first and then handle the points under
 * one common key. The msgpack form hands the point list over directly, while the dictionary form
 * passes it through text.
 */
#include "description/models/objects/KXBaseModelObjectPath.h"

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/models/KXModelHelpers.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

namespace {

using Path = KXBaseModelObjectPath;

const char* const kPoints = "points";

} // namespace

const KXAttributeTable<KXBaseModelObjectPath>& KXBaseModelObjectPath::attributeTable()
{
    // Built on the first call and shared by all path objects, which is why a row names a pointer
    // to member and not an address inside one object.
    static const KXAttributeTable<Path> table = {
        kxAttribute(&Path::m_searchRadius, "Search Radius").value(50.0f),
        kxAttribute(&Path::m_speed, "Speed").value(50.0f),
        kxAttribute(&Path::m_attractionForce, "Attraction Force").value(50.0f).range(0.0f, 100.0f),
        kxAttribute(&Path::m_keepVelocity, "Keep Velocity").value(true),
        kxAttribute(&Path::m_imageDirection, "Image Direction"),
        kxAttribute(&Path::m_playMode, "Play Mode"),
        kxAttribute(&Path::m_affectedAsset, "Affected Asset"),
        kxAttribute(&Path::m_objectAsset, "Object Asset"),
        kxAttribute(&Path::m_imageTransition, "Image Transition"),
    };
    return table;
}

KXBaseModelObjectPath::KXBaseModelObjectPath(const std::string& name)
    : KXModelObjectAsset(name)
{
    attributeTable().create(*this);
}

KXBaseModelObjectPath::KXBaseModelObjectPath(const KXBaseModelObjectPath& source)
    : KXModelObjectAsset(source)
    , m_points(source.m_points)
{
    // The initialiser list above copies only the points, so the attribute pointers are still null
    // here; without this call the getters of a copy would see no attributes.
    attributeTable().rebind(*this);
}

void KXBaseModelObjectPath::registerKeys()
{
    KXModelObjectAsset::registerKeys();
    KXMessagePackKeys::collectKey(kPoints);
}

void KXBaseModelObjectPath::pack(KXMessagePackMap& map)
{
    KXModelObjectAsset::pack(map);
    map.put(kPoints, m_points);
}

void KXBaseModelObjectPath::unpack(const KXMessagePackMap& map)
{
    KXModelObjectAsset::unpack(map);
    // Reading into a local list first means that a missing key or a throwing read leaves m_points
    // untouched.
    std::vector<sg::SGPoint> points;
    if (map.get(kPoints, points)) {
        m_points = std::move(points);
    }
}

void KXBaseModelObjectPath::initWithDictionary(sg::SGDictionary* dictionary)
{
    KXModelObjectAsset::initWithDictionary(dictionary);
    if (dictionary == nullptr) {
        return;
    }
    auto* list = dynamic_cast<sg::SGArray*>(dictionary->objectForKey(kPoints));
    if (list == nullptr) {
        return;
    }
    for (unsigned int i = 0; i < list->count(); ++i) {
        // The first entry that is not a text ends the loop, and the points read before it stay:
        // text, number, text adds one point. Loading the same two-point dictionary twice leaves
        // four points.
        auto* text = dynamic_cast<sg::SGString*>(list->objectAtIndex(i));
        if (text == nullptr) {
            break;
        }
        m_points.push_back(text->pointValue());
    }
}

sg::SGDictionary* KXBaseModelObjectPath::attributesDictionary() const
{
    sg::SGDictionary* dictionary = KXModelObjectAsset::attributesDictionary();
    sg::SGArray* list = sg::SGArray::create();
    for (const sg::SGPoint& point : m_points) {
        // Three decimals are kept, so x 1.23456 and y -2 become "{1.235,-2.000}" and a reload
        // gives 1.235.
        list->addObject(sg::SGString::createWithFormat("{%.3f,%.3f}", static_cast<double>(point.x),
                                                       static_cast<double>(point.y)));
    }
    dictionary->setObject(list, kPoints);
    return dictionary;
}

sg::SGSize KXBaseModelObjectPath::defaultSize(float) const
{
    return sg::SGSize(30.0f, 30.0f);
}

float KXBaseModelObjectPath::searchRadius() const
{
    // The 0 is used only while the attribute is unbound; a newly created path starts from the
    // table's 50.
    return kxValueOr(m_searchRadius, 0.0f);
}

float KXBaseModelObjectPath::speed() const
{
    return kxValueOr(m_speed, 0.0f);
}

float KXBaseModelObjectPath::attractionForce() const
{
    return kxValueOr(m_attractionForce, 0.0f);
}

bool KXBaseModelObjectPath::keepVelocity() const
{
    return m_keepVelocity != nullptr && m_keepVelocity->value();
}

bool KXBaseModelObjectPath::imageDirection() const
{
    return m_imageDirection != nullptr && m_imageDirection->value();
}

const std::string& KXBaseModelObjectPath::playMode() const
{
    return kxTextOf(m_playMode);
}

const std::string& KXBaseModelObjectPath::affectedAsset() const
{
    return kxTextOf(m_affectedAsset);
}

const std::string& KXBaseModelObjectPath::imageTransition() const
{
    return kxTextOf(m_imageTransition);
}

int KXBaseModelObjectPath::objectAssetId() const
{
    return static_cast<int>(kxDecimalId(kxTextOf(m_objectAsset)));
}
