#pragma once

#include <vector>

#include <box2d/box2d.h>

// Box query of a light: collects, in the order Box2D reports them, the fixtures whose runtime object
// casts shadows, at most kMaxFixtures; the query always goes on. Fixtures are not owned.
class KXLightFixturesQueryCallback : public b2QueryCallback {
public:
    static constexpr std::size_t kMaxFixtures = 80;

    bool ReportFixture(b2Fixture* fixture) override;

    const std::vector<b2Fixture*>& fixtures() const { return m_fixtures; }

private:
    std::vector<b2Fixture*> m_fixtures;
};
