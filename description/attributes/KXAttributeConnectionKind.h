#pragma once

// Whether and how an attribute can be linked to attributes of other models.
enum KXAttributeConnectionKind : int {
    KXAttributeConnectionNone = 0,   // cannot be linked
    KXAttributeConnectionInput = 1,  // linked to any number of distinct outputs
    KXAttributeConnectionOutput = 2, // linked to at most one input
};
