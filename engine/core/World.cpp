/*
 * Runs objects and components frame by frame. Step advances the clocks, then runs phase handlers,
 * Starts and updates in a fixed order before it frees what was destroyed. Destroy only flags and
 * queues; ProcessDestroys makes the last callbacks, and CompactLists releases memory after
 * filtering the lists of raw pointers. Flags on each component guard its way from Awake through
 * OnEnable to Start. Many lists are copied or walked by index because callbacks may change them.
 */
#include "engine/core/World.hpp"

#include "engine/core/Assert.hpp"
#include "engine/log/Log.hpp"

#include <algorithm>
#include <chrono>

namespace engine {
namespace {

constexpr double FixedStepTolerance = 1e-9;

double UtcNowSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// The system clock is read just once; later UTC values add the stepped real time, so adjusting the
// system clock during the run does not affect them.
World::World() { time.utcAtStartSeconds = UtcNowSeconds(); }

// Services outlive the objects, so OnDisable and OnDestroy can still reach them, and then go in
// reverse of serviceOrder. Persistent roots are destroyed here too.
World::~World() {
    for (Object* root : Roots()) Destroy(*root);
    ProcessDestroys();
    CompactLists();
    scheduler.StopAll();
    for (auto key = serviceOrder.rbegin(); key != serviceOrder.rend(); ++key) services.erase(*key);
}

// ---- Frame ----

void World::Step(double realDeltaSeconds) {
    if (realDeltaSeconds < 0.0) realDeltaSeconds = 0.0;
    ++time.frameCount;
    time.unscaledDeltaTime = static_cast<float>(realDeltaSeconds);
    time.unscaledTime += realDeltaSeconds;
    time.realtimeSinceStartup += realDeltaSeconds;
    // The cap applies before the scale: a real delta of 1.0, a cap of 0.3333 and a scale of 2 give
    // 0.6666. This bounds the fixed steps one slow frame can cause.
    const double scaledDelta = std::min(realDeltaSeconds, static_cast<double>(time.maximumDeltaTime)) * time.timeScale;
    time.deltaTime = static_cast<float>(scaledDelta);

    RunPhase(Phase::Input);
    RunPhase(Phase::NetworkReceive);
    // Advanced after the input and receive phases, whose handlers therefore see the new deltaTime
    // but the previous time.
    time.time += scaledDelta;
    fixedAccumulator += scaledDelta;
    RunFixedSteps();

    RunStarts();
    ForEachLiveBehaviour(&Component::lacksUpdate, [](Component& component) { component.Update(); });
    scheduler.ResumeFrameWaits();
    ForEachLiveBehaviour(&Component::lacksLateUpdate, [](Component& component) { component.LateUpdate(); });
    RunPhase(Phase::NetworkSend);
    RunPhase(Phase::Render);
    scheduler.ResumeEndOfFrame();
    RunPhase(Phase::EndOfFrame);
    ProcessDelayedDestroys();
    ProcessDestroys();
    ProcessPendingScene();
    CompactLists();
}

// Runs as many whole steps as the accumulator holds: 0.05 seconds with a step of 0.02 gives two
// steps and carries about 0.01 into the next frame. A step of zero runs none.
void World::RunFixedSteps() {
    const double step = time.fixedDeltaTime;
    while (step > 0.0 && fixedAccumulator + FixedStepTolerance >= step) {
        fixedAccumulator -= step;
        time.fixedTime += step;
        // Inside the step, time and deltaTime show the fixed clock; the frame's own values are put
        // back afterwards.
        const double frameTime = time.time;
        const float frameDelta = time.deltaTime;
        time.time = time.fixedTime;
        time.deltaTime = time.fixedDeltaTime;
        time.isInFixedStep = true;
        RunStarts();
        ForEachLiveBehaviour(&Component::lacksFixedUpdate, [](Component& component) { component.FixedUpdate(); });
        RunPhase(Phase::PhysicsStep);
        scheduler.ResumeFixedStep();
        time.isInFixedStep = false;
        time.time = frameTime;
        time.deltaTime = frameDelta;
    }
    // The tolerance can let a step take slightly more than was there; that tiny debt is dropped.
    if (fixedAccumulator < 0.0) fixedAccumulator = 0.0;
}

int World::AddPhaseHandler(Phase phase, std::function<void()> handler) {
    const int id = nextPhaseHandlerId++;
    phaseHandlers.push_back({id, phase, std::move(handler)});
    return id;
}

// Empties the handler instead of erasing the entry, because a handler may call this while RunPhase
// walks the list. RunPhase sweeps up afterwards.
void World::RemovePhaseHandler(int id) {
    for (PhaseHandler& entry : phaseHandlers) {
        if (entry.id == id) entry.handler = nullptr;
    }
}

void World::RunPhase(Phase phase) {
    // Handlers added during the pass lie beyond this count and wait for a later pass.
    const std::size_t count = phaseHandlers.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (phaseHandlers[i].phase != phase || !phaseHandlers[i].handler) continue;
        // The copy keeps the callable alive if the handler removes itself or adds another, which
        // can move the list's storage.
        const std::function<void()> handler = phaseHandlers[i].handler;
        handler();
    }
    std::erase_if(phaseHandlers, [](const PhaseHandler& entry) { return !entry.handler; });
}

void World::RunStarts() {
    if (startQueue.empty()) return;
    // Taking the queue leaves an empty one, so components enabled by a Start wait for the next
    // RunStarts.
    const std::vector<Handle<Component>> queued = std::exchange(startQueue, {});
    for (const Handle<Component>& handle : queued) {
        Component* component = handle.Get();
        if (!component || component->hasStarted) continue;
        // Cleared before the activity check, so a component disabled while queued is dropped here
        // and EnableComponent can queue it again later.
        component->isStartQueued = false;
        if (!component->IsActiveAndEnabled()) continue;
        component->hasStarted = true;
        component->Start();
    }
}

// Skips components whose flag says they lack the hook. Components attached by a callback lie
// beyond the count and wait for the next pass; freed ones stay in the list as valid pointers until
// CompactLists.
template <class Callback>
void World::ForEachLiveBehaviour(bool Component::*lacksHook, Callback callback) {
    const std::size_t count = behaviours.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* component = behaviours[i];
        if (component->*lacksHook || component->isFreed || !component->hasStarted || !component->IsActiveAndEnabled()) continue;
        if (component->owner->IsDestroyed()) continue;
        callback(*component);
    }
}

// ---- Objects ----

Object& World::NewObject(std::string name, Object* parent) {
    auto owned = std::unique_ptr<Object>(new Object(*this, std::move(name), nextInstanceId++));
    Object& object = *owned;
    object.slotId = objectSlots.Insert(&object);
    ownedObjects.push_back(std::move(owned));
    objectsInOrder.push_back(&object);
    if (parent) {
        object.parent = parent;
        parent->children.push_back(&object);
        object.isActiveInHierarchy = parent->isActiveInHierarchy;
        parent->MarkSubtreeChanged();
    }
    return object;
}

Object& World::CreateObject(std::string name, Object* parent) { return NewObject(std::move(name), parent); }

// While constructionDepth is above zero, attached components are registered but not woken. Awake
// therefore runs after build has added everything and the position is set, and only the outermost
// Build starts the waking.
Object& World::Build(std::string name, const std::function<void(Object&)>& build, Vec3 position, Object* parent) {
    ++constructionDepth;
    Object& object = NewObject(std::move(name), parent);
    object.SetPosition(position);
    build(object);
    --constructionDepth;
    if (constructionDepth == 0) Wake(object);
    return object;
}

Object* World::Instantiate(std::string_view templateName, Vec3 position, Object* parent) {
    const auto found = templates.find(templateName);
    if (found == templates.end()) {
        log::Error("world", "unknown template name={}", templateName);
        return nullptr;
    }
    const std::function<void(Object&)> build = found->second;
    return &Build(std::string(templateName), build, position, parent);
}

void World::Wake(Object& root) {
    if (!root.isActiveInHierarchy || root.isDestroyPending) return;
    // Awake may add components, so the size is read anew each round and no iterator is held.
    for (std::size_t i = 0; i < root.components.size(); ++i) WakeComponent(*root.components[i]);
    const std::vector<Object*> children = root.children;
    for (Object* child : children) Wake(*child);
}

void World::WakeComponent(Component& component) {
    if (component.isDestroyPending) return;
    if (!component.hasAwoken) {
        component.hasAwoken = true;
        component.Awake();
    }
    if (component.isEnabled && component.owner->isActiveInHierarchy && !component.isEnableCalled) {
        EnableComponent(component);
    }
}

void World::EnableComponent(Component& component) {
    // Set before the call, so OnDisable still follows if OnEnable disables the component again.
    component.isEnableCalled = true;
    component.OnEnable();
    // Disabling and re-enabling a component before its first Start queues it just once.
    if (!component.hasStarted && !component.isStartQueued) {
        component.isStartQueued = true;
        startQueue.emplace_back(&component);
    }
}

void World::DisableComponent(Component& component) {
    if (!component.isEnableCalled) return;
    component.isEnableCalled = false;
    component.OnDisable();
}

void World::OnComponentAttached(Component& component) {
    component.slots = &componentSlots;
    component.slotId = componentSlots.Insert(static_cast<Component*>(&component));
    behaviours.push_back(&component);
    IndexByType(component);
    if (constructionDepth == 0 && component.owner->isActiveInHierarchy) WakeComponent(component);
}

void World::OnComponentEnabledChanged(Component& component) {
    component.owner->MarkSubtreeChanged();
    // A component not yet awoken is left to WakeComponent, which checks isEnabled itself.
    if (!component.hasAwoken || component.isDestroyPending) return;
    if (component.isEnabled && component.owner->isActiveInHierarchy) {
        if (!component.isEnableCalled) EnableComponent(component);
    } else {
        DisableComponent(component);
    }
}

void World::OnObjectActiveChanged(Object& object, bool wasActive) {
    if (constructionDepth > 0 || object.isDestroyPending || wasActive == object.isActiveInHierarchy) return;
    if (object.isActiveInHierarchy) {
        Wake(object);
        return;
    }
    std::vector<Object*> pending{&object};
    while (!pending.empty()) {
        Object* current = pending.back();
        pending.pop_back();
        for (std::size_t i = 0; i < current->components.size(); ++i) {
            Component& component = *current->components[i];
            // Disabled first, so coroutines begun in OnDisable are stopped too.
            DisableComponent(component);
            scheduler.StopAllOf(&component);
        }
        for (Object* child : current->children) pending.push_back(child);
    }
}

// Only the root carries the flag, since LoadSceneNow checks roots; the whole tree survives a scene
// change.
void World::SetPersistent(Object& object) { object.Root().isPersistent = true; }

// ---- Destroy ----

void World::Destroy(Object& object) {
    // The whole subtree is flagged at once, so Find, FindRoot and Roots skip it from now on, but
    // only the top object is queued; FreeObject descends to the rest.
    if (object.isDestroyPending) return;
    object.MarkSubtreeChanged();
    std::vector<Object*> pending{&object};
    while (!pending.empty()) {
        Object* current = pending.back();
        pending.pop_back();
        current->isDestroyPending = true;
        for (auto& component : current->components) component->isDestroyPending = true;
        for (Object* child : current->children) pending.push_back(child);
    }
    destroyQueue.push_back(&object);
}

void World::Destroy(Object& object, double delaySeconds) {
    if (delaySeconds <= 0.0) {
        Destroy(object);
        return;
    }
    // Counts scaled time: a delay of 2 requested at time 3 falls due at 5, and a time scale of 0
    // holds it back.
    delayedDestroys.push_back({Handle<Object>(&object), time.time + delaySeconds});
}

void World::Destroy(Component& component) {
    if (component.isDestroyPending) return;
    component.isDestroyPending = true;
    component.owner->MarkSubtreeChanged();
    componentDestroyQueue.push_back(&component);
}

void World::ProcessDelayedDestroys() {
    std::vector<Handle<Object>> due;
    std::erase_if(delayedDestroys, [&](const DelayedDestroy& entry) {
        if (!entry.object) return true;
        if (time.time + FixedStepTolerance < entry.dueTime) return false;
        due.push_back(entry.object);
        return true;
    });
    for (const Handle<Object>& handle : due) {
        if (Object* object = handle.Get()) Destroy(*object);
    }
}

void World::ProcessDestroys() {
    // OnDisable and OnDestroy may destroy more, so this repeats until both queues are empty.
    while (!destroyQueue.empty() || !componentDestroyQueue.empty()) {
        const std::vector<Component*> components = std::exchange(componentDestroyQueue, {});
        // Components go before objects: once moved out of its owner's list, a component is not met
        // again by FreeObject.
        for (Component* component : components) FreeComponent(*component);
        const std::vector<Object*> objects = std::exchange(destroyQueue, {});
        for (Object* object : objects) {
            if (object->parent && !object->parent->isDestroyPending) {
                std::erase(object->parent->children, object);
                object->parent->MarkSubtreeChanged();
            }
            FreeObject(*object);
        }
    }
}

void World::FreeComponent(Component& component) {
    DisableComponent(component);
    scheduler.StopAllOf(&component);
    if (component.hasAwoken) component.OnDestroy();
    componentSlots.Remove(component.slotId);
    MarkFreed(component);
    Object& owner = *component.owner;
    const auto found = std::find_if(owner.components.begin(), owner.components.end(),
                                    [&](const auto& owned) { return owned.get() == &component; });
    if (found == owner.components.end()) return;
    // Kept allocated because behaviours and componentsByType hold raw pointers to it until
    // CompactLists filters them.
    freedComponents.push_back(std::move(*found));
    owner.components.erase(found);
    needsCompaction = true;
}

// Every component is disabled and its coroutines stopped before the first OnDestroy, so none is
// still enabled when a sibling goes. The object's own OnDestroy calls precede its children's, and
// its slots are removed last.
void World::FreeObject(Object& object) {
    for (std::size_t i = 0; i < object.components.size(); ++i) {
        Component& component = *object.components[i];
        DisableComponent(component);
        scheduler.StopAllOf(&component);
    }
    for (std::size_t i = 0; i < object.components.size(); ++i) {
        Component& component = *object.components[i];
        if (component.hasAwoken) component.OnDestroy();
    }
    const std::vector<Object*> children = object.children;
    for (Object* child : children) FreeObject(*child);
    for (auto& component : object.components) {
        componentSlots.Remove(component->slotId);
        MarkFreed(*component);
    }
    objectSlots.Remove(object.slotId);
    needsCompaction = true;
}

void World::CompactLists() {
    if (!needsCompaction) return;
    needsCompaction = false;
    // Freed components stay allocated until here, so the list can be filtered by their flag.
    std::erase_if(behaviours, [](const Component* component) { return component->isFreed; });
    // Iterators, not ranges: clang 14 cannot build std::ranges::unique with this library.
    std::sort(typesWithFreed.begin(), typesWithFreed.end());
    typesWithFreed.erase(std::unique(typesWithFreed.begin(), typesWithFreed.end()), typesWithFreed.end());
    for (const std::uint32_t type : typesWithFreed) {
        std::erase_if(componentsByType[type], [](const Component* component) { return component->isFreed; });
    }
    typesWithFreed.clear();
    // Components are released only after the lists have dropped them. Likewise objectsInOrder is
    // filtered before ownedObjects, because the filter reads slotId from objects that ownedObjects
    // is about to delete.
    freedComponents.clear();
    std::erase_if(objectsInOrder, [this](Object* object) { return !objectSlots.Resolve(object->slotId); });
    std::erase_if(ownedObjects, [this](const std::unique_ptr<Object>& object) {
        return !objectSlots.Resolve(object->slotId);
    });
}

// ---- Templates and scenes ----

void World::RegisterTemplate(std::string name, std::function<void(Object&)> build) {
    templates[std::move(name)] = std::move(build);
}

bool World::HasTemplate(std::string_view name) const { return templates.find(name) != templates.end(); }

void World::RegisterScene(std::string name, std::function<void(World&)> build) {
    scenes[std::move(name)] = std::move(build);
}

void World::LoadScene(std::string name) { pendingScene = std::move(name); }

void World::ProcessPendingScene() {
    if (pendingScene.empty()) return;
    // Taken out first, so a LoadScene call from the new scene's build stays pending for the next
    // frame.
    const std::string name = std::exchange(pendingScene, {});
    LoadSceneNow(name);
}

void World::LoadSceneNow(const std::string& name) {
    // Looked up before anything is destroyed, so an unknown name leaves the current scene running.
    const auto found = scenes.find(name);
    if (found == scenes.end()) {
        log::Error("world", "unknown scene name={}", name);
        return;
    }
    for (Object* root : Roots()) {
        if (!root->isPersistent) Destroy(*root);
    }
    ProcessDestroys();
    CompactLists();
    activeScene = name;
    const std::function<void(World&)> build = found->second;
    build(*this);
    sceneLoaded.Invoke(activeScene);
}

void World::AddStartupHook(StartupStage stage, std::function<void(World&)> hook) {
    auto& hooks = stage == StartupStage::BeforeFirstScene ? hooksBeforeFirstScene : hooksAfterFirstScene;
    hooks.push_back(std::move(hook));
}

void World::Start(const std::string& firstScene) {
    for (const auto& hook : hooksBeforeFirstScene) hook(*this);
    // An unknown first scene is only logged, and the hooks after it still run.
    LoadSceneNow(firstScene);
    for (const auto& hook : hooksAfterFirstScene) hook(*this);
}

void World::Quit() {
    if (hasQuit) return;
    hasQuit = true;
    quitting.Invoke();
}

// ---- Look-ups ----

void World::IndexByType(Component& component) {
    // Each type's list stays sorted by owner instance id. With owners 3, 5, 5 and 9, a component
    // added to object 5 goes behind the two fives, which keeps attachment order within an object.
    const std::uint32_t type = cast_detail::TypeNumbering::Of(component);
    if (type >= componentsByType.size()) componentsByType.resize(type + 1);
    std::vector<Component*>& ofType = componentsByType[type];
    const std::uint64_t objectId = component.owner->InstanceId();
    // Usually the newest object; a component added later to an older one goes after that object's.
    const auto at = std::upper_bound(ofType.begin(), ofType.end(), objectId, [](std::uint64_t id, const Component* entry) {
        return id < entry->owner->InstanceId();
    });
    ofType.insert(at, &component);
}

void World::MarkFreed(Component& component) {
    component.isFreed = true;
    typesWithFreed.push_back(cast_detail::TypeNumbering::Of(component));
}

// Finds the single type list that can serve a look-up of the target. With no populated match it
// gives an empty list; with two or more it gives a default TypeMatch, as no one list holds them
// all.
World::TypeMatch World::MatchOf(const cast_detail::CastTarget& target) const {
    if (target.number >= typeQueries.size()) typeQueries.resize(target.number + 1);
    TypeQuery& query = typeQueries[target.number];
    std::erase_if(query.undecided, [&](std::uint32_t type) { return Decide(query, type, target); });
    // Continues where the last call ended: if that was 5 and there are now 7 types, only 5 and 6
    // are examined.
    for (; query.decidedTypes < componentsByType.size(); ++query.decidedTypes) {
        const auto type = static_cast<std::uint32_t>(query.decidedTypes);
        if (!Decide(query, type, target)) query.undecided.push_back(type);
    }
    static const std::vector<Component*> None;
    TypeMatch match{.components = &None, .offset = 0};
    for (const auto& [type, offset] : query.matching) {
        if (componentsByType[type].empty()) continue;
        if (match.components != &None) return {};
        match = {.components = &componentsByType[type], .offset = offset};
    }
    return match;
}

// A type is decided on one of its components: false while it has none in this World.
bool World::Decide(TypeQuery& query, std::uint32_t type, const cast_detail::CastTarget& target) const {
    const std::vector<Component*>& ofType = componentsByType[type];
    if (ofType.empty()) return false;
    // The offset depends on the dynamic type alone, so the first component stands for all in the
    // list.
    const std::ptrdiff_t offset = target.compute(*ofType.front());
    if (offset != cast_detail::NotAT) query.matching.emplace_back(type, offset);
    return true;
}

// Searches in creation order, so the oldest match wins; inactive roots are found too.
Object* World::FindRoot(std::string_view name) const {
    for (Object* object : objectsInOrder) {
        if (!object->parent && !object->isDestroyPending && object->name == name) return object;
    }
    return nullptr;
}

// Unlike FindRoot, covers every depth but only objects active in the hierarchy.
Object* World::Find(std::string_view name) const {
    for (Object* object : objectsInOrder) {
        if (!object->isDestroyPending && object->isActiveInHierarchy && object->name == name) return object;
    }
    return nullptr;
}

std::vector<Object*> World::Roots() const {
    std::vector<Object*> roots;
    for (Object* object : objectsInOrder) {
        if (!object->parent && !object->isDestroyPending) roots.push_back(object);
    }
    return roots;
}

}  // namespace engine
