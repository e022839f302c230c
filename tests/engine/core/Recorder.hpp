/*
 * Gives lifecycle tests a component that turns engine callbacks into lines of text, so a whole
 * sequence can be compared with one expected list. Recorders sharing a journal show how their
 * calls interleave.
 */
#pragma once

#include "engine/core/World.hpp"

#include <functional>
#include <string>
#include <vector>

namespace coretest {

using Journal = std::vector<std::string>;

/// Writes "<name>.<callback>" to a journal for every engine callback it receives.
class Recorder : public engine::Component {
public:
    // The journal is held by reference and must outlive the component, whose OnDestroy still
    // writes to it. Tests therefore declare it before the World.
    Recorder(Journal& journal, std::string name) : journal(journal), name(std::move(name)) {}

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override {
        Note("Update");
        if (!onUpdate) return;
        const auto callback = onUpdate;  // the callback may replace itself
        callback(*this);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool isPaused) override {
        Note(isPaused ? "Pause" : "Resume");
        // Runs on pause and resume alike. It is called without a copy, unlike onUpdate, so it must
        // not replace itself.
        if (onPause) onPause(*this);
    }

    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onPause;

private:
    void Note(const char* callback) { journal.push_back(name + "." + callback); }

    Journal& journal;
    std::string name;
};

}  // namespace coretest
