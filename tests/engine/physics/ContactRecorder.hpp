/*
 * Turns contact callbacks into lines of text that a test can compare. The overrides pass a kind
 * and the other collider to one helper, which appends to a list owned by the test. Several
 * recorders may share a list, which then also shows the order of calls across objects.
 */
#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Collision.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

/// Writes every contact callback its object receives as "kind:OtherObjectName".
class ContactRecorder : public engine::Component {
public:
    // Keeps a pointer to the log, so the log must outlive the callbacks; the prefix is copied.
    explicit ContactRecorder(std::vector<std::string>& log, std::string_view prefix = {})
        : entries(&log), label(prefix) {}

    void OnTriggerEnter(engine::Collider& other) override { Add("enter", other); }
    void OnTriggerStay(engine::Collider& other) override { Add("stay", other); }
    void OnTriggerExit(engine::Collider& other) override { Add("exit", other); }
    void OnCollisionEnter(const engine::Collision& collision) override { Add("hit", *collision.collider); }
    void OnCollisionExit(const engine::Collision& collision) override { Add("unhit", *collision.collider); }

private:
    void Add(std::string_view kind, const engine::Collider& other) {
        // No separator follows the prefix, so it brings its own space: "root " gives "root
        // enter:Pickup".
        entries->push_back(fmt::format("{}{}:{}", label, kind, other.GetObject().Name()));
    }

    std::vector<std::string>* entries;
    std::string label;
};

}  // namespace testsupport
