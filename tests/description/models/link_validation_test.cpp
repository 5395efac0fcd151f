/*
 * Checks which links the URL and Facebook buttons agree to open. Two tables try the text rules of
 * KXLinkValidation directly, one for web addresses and one for page ids, and the last test sets
 * attributes on the button models and asks whether they would open.
 */
#include <gtest/gtest.h>

#include <string>

#include "description/attributes/KXAttributeString.h"
#include "description/models/objects/KXLinkValidation.h"
#include "description/models/objects/KXModelObjectButtonFacebook.h"
#include "description/models/objects/KXModelObjectButtonUrl.h"

TEST(LinkValidation, WebAddressesNeedHttpOrHttps)
{
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {"http://example.com", true},
        {"https://example.com/page?x=1&y=2#top", true},
        {"HTTPS://Example.com", true},
        {"http://127.0.0.1:8080/", true},
        {"", false},
        {"example.com", false},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"fb://page/123", false},
        {"mailto:someone@example.com", false},
        {"http://", false},
        {"https:///path", false},
        {"http:example.com", false},
        {" http://example.com", false},
        {"http://example.com/a b", false},
        {"http://example.com/\n; rm -rf /", false},
        {std::string("http://example.com/\0x", 21), false},
        {"http://example.com/`id`", true}, // data only: never reaches a shell
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KXLinkValidation::isWebAddress(c.text), c.accepted) << c.text;
    }
}

TEST(LinkValidation, PageIdsAreMadeOfSafeCharacters)
{
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {"1234567890", true}, {"My.Page_name-2", true}, {"", false}, {"page id", false}, {"page/../x", false},
        {"page;id", false}, {"page&x=1", false}, {"p\xc3\xa4ge", false}, {"page\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KXLinkValidation::isPageId(c.text), c.accepted) << c.text;
    }
}

TEST(LinkValidation, ButtonsOpenOnlyValidLinks)
{
    // The answer follows the attribute's present value: no for a new button, yes for an https
    // address, and no again once a file address replaces it.
    auto url = KXModelObjectButtonUrl::create();
    EXPECT_FALSE(url->hasOpenableUrl());
    static_cast<KXAttributeString*>(url->attribute("URL"))->setValue("https://example.com", true);
    EXPECT_TRUE(url->hasOpenableUrl());
    static_cast<KXAttributeString*>(url->attribute("URL"))->setValue("file:///tmp/x", true);
    EXPECT_FALSE(url->hasOpenableUrl());

    // Address and id both have to pass. The middle rows break one while the other stays valid, so
    // neither check can stand in for the other.
    const struct {
        const char* address;
        const char* id;
        bool opens;
    } pages[] = {
        {"https://facebook.com/page", "12345", true},
        {"https://facebook.com/page", "", false},
        {"", "12345", false},
        {"https://facebook.com/page", "12345; reboot", false},
        {"intent://page", "12345", false},
    };
    for (const auto& c : pages) {
        auto page = KXModelObjectButtonFacebook::create();
        static_cast<KXAttributeString*>(page->attribute("Facebook URL"))->setValue(c.address, true);
        static_cast<KXAttributeString*>(page->attribute("Facebook ID"))->setValue(c.id, true);
        EXPECT_EQ(page->canOpenPage(), c.opens) << c.address << " " << c.id;
    }
}
