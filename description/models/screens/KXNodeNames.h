#pragma once

#include <string>
#include <vector>

#include "description/store/KXModelController.h"

// The name a new graph node gets in place of an empty one: the prefix and the first number N = 1,
// 2, ... that no registered node of exactly class T is named.
template <class T>
std::string kxFirstFreeNodeName(const std::string& prefix)
{
    const std::vector<std::shared_ptr<T>> nodes = KXModelController::shared()->getModels<T>();
    for (unsigned long n = 1;; ++n) {
        const std::string name = prefix + std::to_string(n);
        bool taken = false;
        for (const std::shared_ptr<T>& node : nodes) {
            if (node->name() == name) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            return name;
        }
    }
}
