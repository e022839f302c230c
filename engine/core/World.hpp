#pragma once

#include "engine/core/AppInfo.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/CoroutineScheduler.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/TypeKey.hpp"
#include "engine/math/Random.hpp"
#include "engine/math/Vector.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

/// Points of the frame where modules outside the core (input, network, physics, render) run.
enum class Phase { Input, NetworkReceive, PhysicsStep, NetworkSend, Render, EndOfFrame };

enum class StartupStage { BeforeFirstScene, AfterFirstScene };

/// One scene graph with its clocks, coroutines, random source and per-World services.
/// Frame: input, network receive, fixed steps (FixedUpdate, physics, fixed-step coroutines),
/// Update, coroutines, LateUpdate, network send, render, end-of-frame coroutines, destroys.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Frame
    /// Advances every clock by the real delta and runs one frame.
    void Step(double realDeltaSeconds);
    [[nodiscard]] const Time& GetTime() const { return time; }
    Time& MutableTime() { return time; }
    void SetTimeScale(float scale) { time.timeScale = scale < 0.0f ? 0.0f : scale; }
    int AddPhaseHandler(Phase phase, std::function<void()> handler);
    void RemovePhaseHandler(int id);

    // Objects
    Object& CreateObject(std::string name, Object* parent = nullptr);
    /// Builds a registered template at a position (unrotated), optionally under a parent.
    /// Awake and OnEnable run once the whole template is built. Null for an unknown name.
    Object* Instantiate(std::string_view templateName, Vec3 position = {}, Object* parent = nullptr);
    /// Builds an object with a factory function, with the same wake rules as a template.
    Object& Build(std::string name, const std::function<void(Object&)>& build, Vec3 position = {},
                  Object* parent = nullptr);
    /// Marks the object (and its subtree) for destruction at the end of the frame.
    void Destroy(Object& object);
    void Destroy(Object& object, double delaySeconds);
    void Destroy(Component& component);
    /// Keeps a root object alive across scene loads.
    void SetPersistent(Object& object);

    // Templates and scenes
    void RegisterTemplate(std::string name, std::function<void(Object&)> build);
    [[nodiscard]] bool HasTemplate(std::string_view name) const;
    void RegisterScene(std::string name, std::function<void(World&)> build);
    /// Loads at the end of this frame: every non-persistent root is destroyed, then the scene built.
    void LoadScene(std::string name);
    /// Loads now (start-up and tests).
    void LoadSceneNow(const std::string& name);
    [[nodiscard]] const std::string& ActiveSceneName() const { return activeScene; }
    Event<const std::string&> sceneLoaded;

    // Start-up and quit
    void AddStartupHook(StartupStage stage, std::function<void(World&)> hook);
    /// Runs the hooks before the first scene, loads it, then the hooks after it.
    void Start(const std::string& firstScene);
    Event<> quitting;
    /// Runs the quit callbacks once.
    void Quit();
    [[nodiscard]] bool IsQuitting() const { return hasQuit; }

    // Look-ups (creation order)
    template <class T>
    [[nodiscard]] T* FindFirst(bool includeInactive = false) const;
    template <class T>
    [[nodiscard]] std::vector<T*> FindAll(bool includeInactive = false) const;
    /// Calls `visit(T&)` for each component FindAll would list, in the same order, building no list;
    /// `visit` must not add objects or components.
    template <class T, class Visit>
    void ForEachOf(Visit&& visit, bool includeInactive = false) const;
    [[nodiscard]] Object* FindRoot(std::string_view name) const;
    /// First active object with that name anywhere.
    [[nodiscard]] Object* Find(std::string_view name) const;
    [[nodiscard]] std::vector<Object*> Roots() const;
    [[nodiscard]] std::size_t ObjectCount() const { return objectsInOrder.size(); }

    // Services: what the game calls static lives here, one of each type per World.
    template <class T>
    T& Service();
    template <class T>
    [[nodiscard]] T* FindService() const;
    template <class T>
    T& SetService(std::unique_ptr<T> service);

    // Coroutines not owned by a component.
    CoroutineHandle StartCoroutine(Task task) { return scheduler.Start(std::move(task), {}, false); }
    [[nodiscard]] CoroutineScheduler& Coroutines() { return scheduler; }

    AppInfo app;
    Random random{0x5eed};

    // Internal: used by Object and Component.
    [[nodiscard]] const SlotTable* ObjectSlots() const { return &objectSlots; }
    void OnComponentAttached(Component& component);
    void OnComponentEnabledChanged(Component& component);
    void OnObjectActiveChanged(Object& object, bool wasActive);

private:
    struct PhaseHandler {
        int id;
        Phase phase;
        std::function<void()> handler;
    };
    struct DelayedDestroy {
        Handle<Object> object;
        double dueTime;
    };

    /// The components of the one dynamic type in this World that a search for a target type can
    /// find, in creation order of their objects, and where the target's part sits in them; no
    /// list when several types of live components cast to the target (the search walks the objects).
    struct TypeMatch {
        const std::vector<Component*>* components = nullptr;
        std::ptrdiff_t offset = 0;
    };
    /// What this World knows of one target type: the dynamic types that cast to it, among those
    /// numbered below `decidedTypes` that are not `undecided` (they had no component yet).
    struct TypeQuery {
        std::size_t decidedTypes = 0;
        std::vector<std::uint32_t> undecided;
        std::vector<std::pair<std::uint32_t, std::ptrdiff_t>> matching;
    };

    [[nodiscard]] TypeMatch MatchOf(const cast_detail::CastTarget& target) const;
    bool Decide(TypeQuery& query, std::uint32_t type, const cast_detail::CastTarget& target) const;
    void IndexByType(Component& component);
    void MarkFreed(Component& component);
    [[nodiscard]] static bool IsSearchable(const Component& component, bool includeInactive) {
        const Object& object = component.GetObject();
        return !object.IsDestroyed() && (includeInactive || object.IsActiveInHierarchy()) && !component.IsDestroyed();
    }
    template <class T>
    [[nodiscard]] static T* PartOf(Component& component, std::ptrdiff_t offset) {
        return reinterpret_cast<T*>(reinterpret_cast<char*>(&component) + offset);
    }

    void RunPhase(Phase phase);
    void RunFixedSteps();
    void RunStarts();
    /// Calls back every started, enabled component on a live, active object, except those that
    /// showed they lack the hook.
    template <class Callback>
    void ForEachLiveBehaviour(bool Component::*lacksHook, Callback callback);
    void Wake(Object& root);
    void WakeComponent(Component& component);
    void EnableComponent(Component& component);
    void DisableComponent(Component& component);
    void ProcessDelayedDestroys();
    void ProcessDestroys();
    void FreeObject(Object& object);
    void FreeComponent(Component& component);
    void CompactLists();
    void ProcessPendingScene();
    Object& NewObject(std::string name, Object* parent);

    Time time;
    CoroutineScheduler scheduler{time};
    SlotTable objectSlots;
    SlotTable componentSlots;
    std::vector<std::unique_ptr<Object>> ownedObjects;
    std::vector<Object*> objectsInOrder;
    std::vector<Component*> behaviours;
    // Every component by the number of its dynamic type, ordered as a walk over the objects meets
    // them; freed ones leave at the next compaction.
    std::vector<std::vector<Component*>> componentsByType;
    mutable std::vector<TypeQuery> typeQueries;
    std::vector<std::uint32_t> typesWithFreed;
    std::vector<Handle<Component>> startQueue;
    std::vector<Object*> destroyQueue;
    std::vector<Component*> componentDestroyQueue;
    std::vector<std::unique_ptr<Component>> freedComponents;
    std::vector<DelayedDestroy> delayedDestroys;
    std::vector<PhaseHandler> phaseHandlers;
    std::map<std::string, std::function<void(Object&)>, std::less<>> templates;
    std::map<std::string, std::function<void(World&)>, std::less<>> scenes;
    std::vector<std::function<void(World&)>> hooksBeforeFirstScene;
    std::vector<std::function<void(World&)>> hooksAfterFirstScene;
    std::unordered_map<TypeKey, std::shared_ptr<void>> services;
    std::vector<TypeKey> serviceOrder;
    std::string activeScene;
    std::string pendingScene;
    std::uint64_t nextInstanceId = 1;
    int nextPhaseHandlerId = 1;
    int constructionDepth = 0;
    double fixedAccumulator = 0.0;
    bool hasQuit = false;
    bool needsCompaction = false;
};

template <class T>
T* World::FindFirst(bool includeInactive) const {
    const TypeMatch match = MatchOf(cast_detail::TargetOf<std::remove_cv_t<T>>());
    if (match.components) {
        for (Component* component : *match.components) {
            if (IsSearchable(*component, includeInactive)) return PartOf<T>(*component, match.offset);
        }
        return nullptr;
    }
    for (Object* object : objectsInOrder) {
        if (object->IsDestroyed() || (!includeInactive && !object->IsActiveInHierarchy())) continue;
        if (T* found = object->Get<T>()) return found;
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::FindAll(bool includeInactive) const {
    std::vector<T*> found;
    ForEachOf<T>([&found](T& component) { found.push_back(&component); }, includeInactive);
    return found;
}

template <class T, class Visit>
void World::ForEachOf(Visit&& visit, bool includeInactive) const {
    const TypeMatch match = MatchOf(cast_detail::TargetOf<std::remove_cv_t<T>>());
    if (match.components) {
        for (Component* component : *match.components) {
            if (IsSearchable(*component, includeInactive)) visit(*PartOf<T>(*component, match.offset));
        }
        return;
    }
    for (Object* object : objectsInOrder) {
        if (object->IsDestroyed() || (!includeInactive && !object->IsActiveInHierarchy())) continue;
        object->ForEachOf<T>(visit);
    }
}

template <class T>
T& World::Service() {
    if (T* existing = FindService<T>()) return *existing;
    return SetService(std::make_unique<T>());
}

template <class T>
T* World::FindService() const {
    const auto found = services.find(TypeKeyOf<T>());
    return found == services.end() ? nullptr : static_cast<T*>(found->second.get());
}

template <class T>
T& World::SetService(std::unique_ptr<T> service) {
    T& stored = *service;
    const TypeKey key = TypeKeyOf<T>();
    if (!services.contains(key)) serviceOrder.push_back(key);
    services[key] = std::shared_ptr<void>(std::move(service));
    return stored;
}

}  // namespace engine
