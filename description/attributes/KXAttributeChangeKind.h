#pragma once

// What changed when an attribute notifies its owner.
enum KXAttributeChangeKind : int {
    KXAttributeChangeValue = 0, // the value (or the name) changed
    KXAttributeChangeLinks = 1, // the links changed
};
