/*
 * Drives the event system with pointer, mouse, finger and key input and checks which objects are
 * told what, and in which order. Target puts a rectangle with an Image on the fixture's canvas,
 * and a Recorder on it writes its callbacks into the log shared by the test. A typical test feeds
 * input, calls Step to run a frame, and compares the log with the ".update" entries filtered out.
 * Others call Raycast directly or look at the state of buttons, toggles and sliders.
 */
#include "engine/physics/BoxCollider.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/EventHandlers.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Toggle.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiFixture.hpp"

using engine::Vec2;
using engine::ui::EventSystem;
using engine::ui::PointerEventData;

namespace {

using Log = std::vector<std::string>;

// Records every pointer event it gets, and its own Update, into a shared log.
class Recorder : public engine::Component,
                 public engine::ui::IPointerEnterHandler,
                 public engine::ui::IPointerExitHandler,
                 public engine::ui::IPointerDownHandler,
                 public engine::ui::IPointerUpHandler,
                 public engine::ui::IPointerClickHandler,
                 public engine::ui::IBeginDragHandler,
                 public engine::ui::IDragHandler,
                 public engine::ui::IEndDragHandler,
                 public engine::ui::IDropHandler {
public:
    // The log is held by reference, so recorders on several objects write into one list and the
    // order between objects can be tested.
    Recorder(Log& sharedLog, std::string recorderName) : log(sharedLog), name(std::move(recorderName)) {}

    void Update() override { log.push_back(name + ".update"); }
    void OnPointerEnter(PointerEventData&) override { log.push_back(name + ".enter"); }
    void OnPointerExit(PointerEventData&) override { log.push_back(name + ".exit"); }
    void OnPointerDown(PointerEventData&) override { log.push_back(name + ".down"); }
    void OnPointerUp(PointerEventData&) override { log.push_back(name + ".up"); }
    void OnPointerClick(PointerEventData& data) override {
        // The click count is part of the entry, so a second quick click reads "slot.click2".
        log.push_back(name + ".click" + std::to_string(data.clickCount));
    }
    void OnBeginDrag(PointerEventData&) override { log.push_back(name + ".begindrag"); }
    void OnDrag(PointerEventData&) override { log.push_back(name + ".drag"); }
    void OnEndDrag(PointerEventData&) override { log.push_back(name + ".enddrag"); }
    void OnDrop(PointerEventData& data) override {
        // Names the object being dragged, or "none" when the event carries no dragged object.
        log.push_back(name + ".drop(" + (data.pointerDrag ? data.pointerDrag->Name() : std::string("none")) + ")");
    }

private:
    Log& log;
    std::string name;
};

class EventSystemTest : public uitest::UiFixture {
protected:
    // Takes the centre because the tests point at it, and turns it into the lower corner: centre
    // 100 with size 40 starts at 80 and ends at 120. The Image gives the object an area to hit.
    // The object is looked up again by name, so names within a test should differ.
    engine::Object& Target(const std::string& name, Vec2 centre, Vec2 size = {40.0f, 40.0f},
                           engine::Object* parent = nullptr) {
        Placed(name, {0.0f, 0.0f}, centre - size * 0.5f, size, parent);
        engine::Object& object = *canvasObject->FindDescendant(name);
        object.Add<engine::ui::Image>();
        return object;
    }

    // Belongs to the derived fixture, so it is destroyed before the base fixture. A Recorder must
    // therefore not write to it from a destructor.
    Log log;
};

// Update entries appear for each frame that runs, so removing them lets a test compare pointer
// events without counting frames. The order of the rest is kept.
Log Without(const Log& log, const std::string& suffix) {
    Log kept;
    for (const auto& entry : log) {
        if (!entry.ends_with(suffix)) kept.push_back(entry);
    }
    return kept;
}

}  // namespace

TEST_F(EventSystemTest, DropComesBeforeEndDragAndBothBeforeUpdate) {
    Target("Source", {100.0f, 100.0f}).Add<Recorder>(log, "source");
    Target("Slot", {200.0f, 100.0f}).Add<Recorder>(log, "slot");
    Step();
    // Drops what the first frame recorded, so the expected list starts with the first pointer
    // event.
    log.clear();

    // Source covers x from 80 to 120 and Slot from 180 to 220, so the stop at 150 lies over
    // neither. The pointer leaves the source there, and the drag begins.
    events->PointerDown(EventSystem::MouseLeftId, {100.0f, 100.0f});
    events->PointerMove(EventSystem::MouseLeftId, {150.0f, 100.0f});
    events->PointerMove(EventSystem::MouseLeftId, {200.0f, 100.0f});
    events->PointerUp(EventSystem::MouseLeftId, {200.0f, 100.0f});
    Step();

    // The source goes on getting drag events while the pointer is over other objects, and the slot
    // is entered before the drag event of the same move. On release the order is up, drop, end of
    // drag, and then the frame's updates. There is no click, because press and release hit
    // different objects.
    const Log expected{"source.enter",      "source.down",    "source.exit",   "source.begindrag",
                       "source.drag",       "slot.enter",     "source.drag",   "source.up",
                       "slot.drop(Source)", "source.enddrag", "source.update", "slot.update"};
    EXPECT_EQ(log, expected);
}

TEST_F(EventSystemTest, DragBeginsAtTheThreshold) {
    Target("Source", {100.0f, 100.0f}, {80.0f, 80.0f}).Add<Recorder>(log, "source");
    events->pixelDragThreshold = 10;
    events->PointerDown(EventSystem::MouseLeftId, {100.0f, 100.0f});
    // 9 pixels is below the threshold of 10, so no drag starts yet.
    events->PointerMove(EventSystem::MouseLeftId, {109.0f, 100.0f});
    Step();
    EXPECT_EQ(Without(log, ".update"), (Log{"source.enter", "source.down"}));
    log.clear();
    // The offset from the press is (6, 8), a distance of exactly 10, so reaching the threshold is
    // enough. Distance counts here, not either axis alone.
    events->PointerMove(EventSystem::MouseLeftId, {106.0f, 108.0f});
    events->PointerUp(EventSystem::MouseLeftId, {106.0f, 108.0f});
    Step();
    // Dragged and released on itself: the press object also handles the drag, so the click stays.
    EXPECT_EQ(Without(log, ".update"), (Log{"source.begindrag", "source.drag", "source.up", "source.click1",
                                            "source.drop(Source)", "source.enddrag"}));
}

/// Switches the drag threshold off for the presses it gets, as on-screen sticks do.
class NoThreshold : public engine::Component, public engine::ui::IInitializePotentialDragHandler {
public:
    // The flag is in the event data of this one press, so other pointers keep the threshold.
    void OnInitializePotentialDrag(PointerEventData& data) override { data.useDragThreshold = false; }
};

TEST_F(EventSystemTest, AHandlerCanStartTheDragAtTheFirstMovementForItsPressOnly) {
    engine::Object& stick = Target("Stick", {100.0f, 100.0f}, {80.0f, 80.0f});
    stick.Add<Recorder>(log, "stick");
    stick.Add<NoThreshold>();
    Target("Plain", {300.0f, 100.0f}, {80.0f, 80.0f}).Add<Recorder>(log, "plain");
    events->pixelDragThreshold = 10;
    // Both pointers move 2 pixels under a threshold of 10. Just the stick, whose handler turned
    // the threshold off, starts dragging.
    events->PointerDown(0, {100.0f, 100.0f});
    events->PointerMove(0, {102.0f, 100.0f});
    events->PointerDown(1, {300.0f, 100.0f});
    events->PointerMove(1, {302.0f, 100.0f});
    Step();
    EXPECT_EQ(Without(Without(log, ".update"), ".enter"), (Log{"stick.down", "stick.begindrag", "stick.drag", "plain.down"}));
}

TEST_F(EventSystemTest, QuickPressesCountUpAndAPauseStartsAgain) {
    Target("Slot", {100.0f, 100.0f}).Add<Recorder>(log, "slot");
    // Each row gives the pause before a press and the count expected after it. A pause of 0.25
    // still continues the series, while 0.5 starts again at 1.
    const struct {
        double pauseBefore;
        std::string expected;
    } presses[] = {
        {0.0, "slot.click1"}, {0.1, "slot.click2"}, {0.1, "slot.click3"}, {0.5, "slot.click1"}, {0.25, "slot.click2"}};
    for (const auto& press : presses) {
        if (press.pauseBefore > 0.0) Step(press.pauseBefore);
        log.clear();
        Click({100.0f, 100.0f});
        // A frame of zero length lets the click be handled without adding time to the pauses under
        // test.
        Step(0.0);
        // This local list hides the fixture's event system of the same name for the rest of the
        // loop body.
        const Log events = Without(log, ".update");
        ASSERT_FALSE(events.empty());
        // Just the last entry is compared, since the first press also enters the object.
        EXPECT_EQ(events.back(), press.expected);
    }
}

TEST_F(EventSystemTest, TouchPointersAreTrackedApart) {
    Target("Left", {100.0f, 100.0f}).Add<Recorder>(log, "left");
    Target("Right", {300.0f, 100.0f}).Add<Recorder>(log, "right");
    // The two touches overlap in time: the second goes down before the first is lifted. Each must
    // keep its own pressed object and click count, so both clicks count 1.
    events->PointerDown(0, {100.0f, 100.0f});
    events->PointerDown(1, {300.0f, 100.0f});
    events->PointerUp(0, {100.0f, 100.0f});
    events->PointerUp(1, {300.0f, 100.0f});
    Step();
    // A touch enters its target on going down and leaves it on being lifted, so exit follows the
    // click.
    EXPECT_EQ(Without(log, ".update"), (Log{"left.enter", "left.down", "right.enter", "right.down", "left.up",
                                            "left.click1", "left.exit", "right.up", "right.click1", "right.exit"}));
    EXPECT_FALSE(events->IsPointerOverUI(0));
}

TEST_F(EventSystemTest, CanvasGroupDecidesWhetherThePointerStops) {
    engine::Object& buttonObject = Target("Button", {100.0f, 100.0f});
    auto& button = buttonObject.Add<engine::ui::Button>();
    int clicks = 0;
    button.onClick.AddListener([&clicks] { ++clicks; });
    // Covers x from 0 to 640 and y from 0 to 360, and is created after the button, so it lies
    // above it and takes the click.
    engine::Object& overlay = Target("Overlay", {320.0f, 180.0f}, {640.0f, 360.0f});
    auto& group = overlay.Add<engine::ui::CanvasGroup>();

    Click({100.0f, 100.0f});
    Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(events->IsPointerOverUI());

    // The overlay stays visible but lets the pointer through, so the same click now reaches the
    // button.
    group.blocksRaycasts = false;
    Click({100.0f, 100.0f});
    Step();
    EXPECT_EQ(clicks, 1);

    // The group on the button itself switches it off without touching the button's own flag. The
    // count stays at 1, and IsInteractable takes the group into account.
    auto& buttonGroup = buttonObject.Add<engine::ui::CanvasGroup>();
    buttonGroup.interactable = false;
    Click({100.0f, 100.0f});
    Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button.IsInteractable());

    buttonGroup.interactable = true;
    // With the overlay inactive nothing lies at (500, 300), so the pointer is no longer over the
    // interface.
    overlay.SetActive(false);
    events->PointerMove(EventSystem::MouseLeftId, {500.0f, 300.0f});
    Step();
    EXPECT_FALSE(events->IsPointerOverUI());
}

TEST_F(EventSystemTest, HigherSortingOrderTakesThePointerFirst) {
    Target("Low", {100.0f, 100.0f}).Add<Recorder>(log, "low");
    engine::Object& upper = world.CreateObject("Upper");
    auto& upperCanvas = upper.Add<engine::ui::Canvas>();
    // Starts below the fixture's canvas, so "Low" is hit first although "High" covers the same
    // square and was created later.
    upperCanvas.sortingOrder = -1;
    engine::Object& high = world.CreateObject("High", &upper);
    engine::ui::RectOf(high).Place({0.0f, 0.0f}, {80.0f, 80.0f}, {40.0f, 40.0f});
    high.Add<engine::ui::Image>();
    high.Add<Recorder>(log, "high");
    events->UpdateLayouts();

    EXPECT_EQ(events->Raycast({100.0f, 100.0f})->Name(), "Low");
    upperCanvas.sortingOrder = 5;
    EXPECT_EQ(events->Raycast({100.0f, 100.0f})->Name(), "High");

    // A nested canvas overriding the order climbs above both.
    engine::Object& nested = Target("Nested", {100.0f, 100.0f});
    auto& nestedCanvas = nested.Add<engine::ui::Canvas>();
    nestedCanvas.overrideSorting = true;
    // 2 is still under the upper canvas with 5, so "High" stays on top; 9 then lifts the nested
    // canvas over it.
    nestedCanvas.sortingOrder = 2;
    EXPECT_EQ(events->Raycast({100.0f, 100.0f})->Name(), "High");
    nestedCanvas.sortingOrder = 9;
    EXPECT_EQ(events->Raycast({100.0f, 100.0f})->Name(), "Nested");
}

TEST_F(EventSystemTest, HitFlagsPaddingAndMasksShapeTheHitArea) {
    engine::Object& small = Target("Small", {100.0f, 100.0f}, {20.0f, 14.0f});
    auto& image = *small.Get<engine::ui::Image>();
    // The image is 14 high around y = 100, so it ends at 107 and 110 misses.
    EXPECT_EQ(events->Raycast({100.0f, 110.0f}), nullptr);
    // Negative padding moves the edges outwards: 20 + 3 + 3 and 14 + 6 + 6. The hit area then runs
    // from 87 to 113 on both axes, which is why 112 hits and 114 does not.
    image.raycastPadding = {-3.0f, -6.0f, -3.0f, -6.0f};  // grown to 26 × 26
    EXPECT_EQ(events->Raycast({100.0f, 112.0f}), &small);
    EXPECT_EQ(events->Raycast({112.0f, 100.0f}), &small);
    EXPECT_EQ(events->Raycast({114.0f, 100.0f}), nullptr);
    image.raycastTarget = false;
    EXPECT_EQ(events->Raycast({100.0f, 100.0f}), nullptr);

    engine::Object& viewport = Target("Viewport", {300.0f, 100.0f}, {40.0f, 40.0f});
    // The viewport's own image is taken out of hit testing, so a hit can come from the row alone.
    viewport.Get<engine::ui::Image>()->raycastTarget = false;
    viewport.Add<engine::ui::RectMask>();
    engine::Object& row = world.CreateObject("Row", &viewport);
    // The row is 200 wide and centred in the viewport, so it runs from x = 200 to 400, while the
    // mask shows 280 to 320. The point at 350 is on the row but cut off by the mask.
    engine::ui::RectOf(row).Place({0.5f, 0.5f}, {}, {200.0f, 10.0f});
    row.Add<engine::ui::Image>();
    EXPECT_EQ(events->Raycast({310.0f, 100.0f}), &row);
    EXPECT_EQ(events->Raycast({350.0f, 100.0f}), nullptr);
}

TEST_F(EventSystemTest, ButtonShowsItsStateBySpriteSwap) {
    engine::Object& object = Target("Button", {100.0f, 100.0f});
    auto& button = object.Add<engine::ui::Button>();
    auto& image = *object.Get<engine::ui::Image>();
    auto sprite = [](const char* name) {
        auto made = std::make_shared<engine::Sprite>();
        made->name = name;
        return std::shared_ptr<const engine::Sprite>(made);
    };
    image.sprite = sprite("normal");
    button.transition = engine::ui::Selectable::Transition::SpriteSwap;
    button.spriteState.highlightedSprite = sprite("hover");
    button.spriteState.pressedSprite = sprite("pressed");
    // The selected look is set to the normal sprite, so a clicked button that stays selected goes
    // back to its normal picture.
    button.spriteState.selectedSprite = image.sprite;
    button.spriteState.disabledSprite = sprite("disabled");

    events->PointerMove(EventSystem::MouseLeftId, {100.0f, 100.0f});
    Step();
    EXPECT_EQ(image.ActiveSprite()->name, "hover");
    events->PointerDown(EventSystem::MouseLeftId, {100.0f, 100.0f});
    Step();
    EXPECT_EQ(image.ActiveSprite()->name, "pressed");
    // The pointer still rests on the button after the release, yet the normal sprite shows:
    // selected wins over highlighted.
    events->PointerUp(EventSystem::MouseLeftId, {100.0f, 100.0f});
    Step();
    EXPECT_EQ(image.ActiveSprite()->name, "normal");  // selected shows the normal sprite
    EXPECT_EQ(events->CurrentSelectedGameObject(), &object);
    // The button is still selected and under the pointer, so this also shows that disabled wins
    // over both.
    button.interactable = false;
    Step();
    EXPECT_EQ(image.ActiveSprite()->name, "disabled");
}

TEST_F(EventSystemTest, AKeyboardSelectionWithoutASelectedSpriteLooksHovered) {
    engine::Object& object = Target("Button", {100.0f, 100.0f});
    auto& button = object.Add<engine::ui::Button>();
    auto& image = *object.Get<engine::ui::Image>();
    auto normal = std::make_shared<engine::Sprite>();
    auto hover = std::make_shared<engine::Sprite>();
    image.sprite = normal;
    button.transition = engine::ui::Selectable::Transition::SpriteSwap;
    // No selected sprite is set, which makes the highlighted one stand in for a selection that did
    // not come from the pointer.
    button.spriteState.highlightedSprite = hover;
    events->SetSelectedGameObject(&object);  // as the keyboard selects it: no pointer over it
    Step();
    EXPECT_EQ(image.ActiveSprite(), hover);
    events->SetSelectedGameObject(nullptr);
    Step();
    EXPECT_EQ(image.ActiveSprite(), normal);

    // A click selects it too, but once the pointer has left it looks as before.
    Click({100.0f, 100.0f});
    // The button stays selected after the pointer leaves. What keeps it from looking hovered is
    // the record that the selection came from a pointer.
    events->PointerMove(EventSystem::MouseLeftId, {300.0f, 300.0f});
    Step();
    EXPECT_EQ(events->CurrentSelectedGameObject(), &object);
    EXPECT_TRUE(events->IsSelectionByPointer());
    EXPECT_EQ(image.ActiveSprite(), normal);
}

TEST_F(EventSystemTest, ReturnAndSpacePressTheSelectedButtonFromTheInputService) {
    using engine::input::KeyCode;
    engine::Object& selectedObject = Target("Selected", {100.0f, 100.0f});
    engine::Object& otherObject = Target("Other", {200.0f, 100.0f});
    auto& selected = selectedObject.Add<engine::ui::Button>();
    auto& other = otherObject.Add<engine::ui::Button>();
    int selectedPresses = 0;
    int otherPresses = 0;
    selected.onClick.AddListener([&] { ++selectedPresses; });
    other.onClick.AddListener([&] { ++otherPresses; });
    auto& input = world.Service<engine::input::Input>();
    // Makes the event system take its input from the Input service instead of direct calls.
    events->isReadingInput = true;
    // Press and release go into separate frames, with BeginFrame before each change, so the event
    // system sees the key go down in one frame and up in the next.
    const auto press = [&](KeyCode key) {
        input.BeginFrame(0.02f);
        input.PressKey(key);
        Step();
        input.BeginFrame(0.02f);
        input.ReleaseKey(key);
        Step();
    };

    press(KeyCode::Return);  // nothing selected
    EXPECT_EQ(selectedPresses + otherPresses, 0);
    events->SetSelectedGameObject(&selectedObject);
    // Return and Space press the selected button once per key stroke, and the other two keys leave
    // it alone. The counter is reset before each case, so the cases do not depend on one another.
    const struct {
        KeyCode key;
        int presses;
    } cases[] = {{KeyCode::Return, 1}, {KeyCode::Space, 1}, {KeyCode::Escape, 0}, {KeyCode::Tab, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        selectedPresses = 0;
        press(c.key);
        EXPECT_EQ(selectedPresses, c.presses);
        EXPECT_EQ(otherPresses, 0);
    }
    // The object remains the selected one, but a button that is not interactable ignores the key.
    selected.interactable = false;
    selectedPresses = 0;
    press(KeyCode::Return);
    EXPECT_EQ(selectedPresses, 0);

    // Space is a game key too: it never presses again the button last clicked.
    input.BeginFrame(0.02f);
    // Selects the other button with a real mouse click through the service. The selection is then
    // marked as coming from the pointer, and neither Space nor Return may press the button again,
    // so its count stays at 1.
    input.MoveMouse({200.0f, 100.0f});
    input.PressMouse(engine::input::MouseButton::Left);
    Step();
    input.BeginFrame(0.02f);
    input.ReleaseMouse(engine::input::MouseButton::Left);
    Step();
    ASSERT_EQ(events->CurrentSelectedGameObject(), &otherObject);
    ASSERT_EQ(otherPresses, 1);
    press(KeyCode::Space);
    press(KeyCode::Return);
    EXPECT_EQ(otherPresses, 1);
}

TEST_F(EventSystemTest, ToggleFlipsAndSliderFollowsThePointer) {
    engine::Object& toggleObject = Target("Toggle", {100.0f, 100.0f});
    auto& toggle = toggleObject.Add<engine::ui::Toggle>();
    engine::Object& mark = Target("Check", {20.0f, 20.0f}, {10.0f, 10.0f}, &toggleObject);
    toggle.graphic = mark.Get<engine::ui::Image>();
    std::vector<bool> changes;
    toggle.onValueChanged.AddListener([&changes](bool isOn) { changes.push_back(isOn); });
    Click({100.0f, 100.0f});
    Step();
    // The toggle starts switched on, so the first click turns it off and its check mark image is
    // disabled with it.
    EXPECT_FALSE(toggle.IsOn());
    EXPECT_FALSE(mark.Get<engine::ui::Image>()->IsEnabled());
    Click({100.0f, 100.0f});
    Step();
    // One notification per click, carrying the new value.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));

    engine::Object& sliderObject = Target("Slider", {300.0f, 100.0f}, {100.0f, 10.0f});
    auto& slider = sliderObject.Add<engine::ui::Slider>();
    slider.minValue = 0.0f;
    slider.maxValue = 10.0f;
    // Rounds the slider to whole steps between 0 and 10.
    slider.wholeNumbers = true;
    engine::Object& fill = Child("Fill", &sliderObject);
    slider.fillRect = fill.Get<engine::ui::RectTransform>();
    // The slider runs from x = 250 to 350, so 280 is 30 pixels along its 100: a value of 3.
    // Pressing alone moves it, without a drag.
    events->PointerDown(EventSystem::MouseLeftId, {280.0f, 100.0f});  // 30 % along
    Step();
    EXPECT_FLOAT_EQ(slider.Value(), 3.0f);
    // 400 lies past the right end, so the value stops at the maximum of 10. The slider keeps
    // following the pointer outside its own rectangle.
    events->PointerMove(EventSystem::MouseLeftId, {400.0f, 100.0f});
    events->PointerUp(EventSystem::MouseLeftId, {400.0f, 100.0f});
    Step();
    EXPECT_FLOAT_EQ(slider.Value(), 10.0f);
    // The fill is stretched by its anchor, so a full slider puts the right anchor at 1.
    EXPECT_FLOAT_EQ(fill.Get<engine::ui::RectTransform>()->AnchorMax().x, 1.0f);
}

TEST_F(EventSystemTest, WorldCanvasIsHitThroughTheCameraProjection) {
    engine::Object& bar = world.CreateObject("HealthBar");
    auto& worldCanvas = bar.Add<engine::ui::Canvas>();
    worldCanvas.renderMode = engine::ui::RenderMode::WorldSpace;
    // 32 pixels a world unit, the camera looking at (0, 0) from the centre of the screen.
    worldCanvas.SetWorldToScreen([](engine::Vec3 point) {
        return engine::Vec2{320.0f + point.x * 32.0f, 180.0f + point.y * 32.0f};
    });
    bar.SetPosition({2.0f, 1.0f, 0.0f});
    // One canvas unit becomes 1/32 of a world unit, and with 32 pixels a world unit that is one
    // pixel on the screen. The bar is thus 24 × 4 pixels.
    bar.SetLocalScale({1.0f / 32.0f, 1.0f / 32.0f, 1.0f});
    engine::ui::RectOf(bar).SetSizeDelta({24.0f, 4.0f});
    bar.Add<engine::ui::Image>();
    // The bar's centre is at (2, 1), on screen (320 + 64, 180 + 32). It reaches 12 pixels to
    // either side and 2 up and down, so offsets of 11 and 1.5 hit and 13 misses.
    EXPECT_EQ(events->Raycast({320.0f + 64.0f + 11.0f, 180.0f + 32.0f + 1.5f}), &bar);
    EXPECT_EQ(events->Raycast({320.0f + 64.0f + 13.0f, 180.0f + 32.0f}), nullptr);
}

TEST_F(EventSystemTest, ReadsMouseAndFingersFromTheInputService) {
    Target("Slot", {100.0f, 100.0f}).Add<Recorder>(log, "slot");
    auto& input = world.Service<engine::input::Input>();
    events->isReadingInput = true;
    // Runs one frame with the given input: BeginFrame comes first, then the change, then Step, so
    // the change belongs to the frame that Step handles.
    auto frame = [&](const std::function<void()>& act) {
        input.BeginFrame(0.02f);
        act();
        Step();
    };
    frame([&] { input.MoveMouse({100.0f, 100.0f}); });
    frame([&] { input.PressMouse(engine::input::MouseButton::Left); });
    frame([&] { input.ReleaseMouse(engine::input::MouseButton::Left); });
    frame([&] { input.PressMouse(engine::input::MouseButton::Right); });
    frame([&] { input.ReleaseMouse(engine::input::MouseButton::Right); });
    // The right button sends the same events as the left one. It is a separate pointer, so its
    // click counts 1 and does not continue the left button's series.
    EXPECT_EQ(Without(log, ".update"),
              (Log{"slot.enter", "slot.down", "slot.up", "slot.click1", "slot.down", "slot.up", "slot.click1"}));
    EXPECT_TRUE(events->IsPointerOverUI(EventSystem::MouseLeftId));
    EXPECT_EQ(events->Pointer(EventSystem::MouseRightId)->button, engine::ui::PointerButton::Right);

    log.clear();
    // Moves the mouse off the slot first, so the entries that follow come from the finger alone.
    frame([&] { input.MoveMouse({400.0f, 300.0f}); });
    frame([&] { input.FingerDown(77, {100.0f, 100.0f}); });
    frame([&] { input.FingerUp(77, {100.0f, 100.0f}); });
    // A frame without input after the finger is lifted; by its end the finger must have left the
    // slot.
    frame([] {});
    EXPECT_EQ(Without(log, ".update"),
              (Log{"slot.exit", "slot.enter", "slot.down", "slot.up", "slot.click1", "slot.exit"}));
}

TEST_F(EventSystemTest, WorldCollidersGetPointerEventsThroughTheCameraUnlessTheInterfaceCoversThem) {
    engine::Object& eye = world.CreateObject("Main Camera");
    eye.SetTag("MainCamera");
    eye.SetPosition({10.0f, 0.0f, -10.0f});
    eye.Add<engine::Camera>();
    // A box one unit wide two units right of the view's centre: 64 pixels right of the middle.
    engine::Object& crate = world.CreateObject("Crate");
    crate.SetPosition({12.0f, 0.0f, 0.0f});
    crate.Add<engine::BoxCollider>(engine::Vec2{1.0f, 1.0f});
    crate.Add<Recorder>(log, "crate");
    Target("Panel", {100.0f, 100.0f});
    Step();
    log.clear();

    // The crate is 2 units right of the camera, 64 pixels at 32 pixels a unit. Being 1 unit wide
    // it covers x from 368 to 400.
    const Vec2 onCrate{320.0f + 64.0f, 180.0f};
    events->PointerMove(EventSystem::MouseLeftId, onCrate);
    Click(onCrate);
    Step();
    EXPECT_EQ(Without(log, ".update"), (Log{"crate.enter", "crate.down", "crate.up", "crate.click1"}));
    // A collider in the world gets pointer events but does not count as interface.
    EXPECT_FALSE(events->IsPointerOverUI());
    log.clear();
    // 410 is past the crate's right edge at 400, so the pointer leaves it.
    events->PointerMove(EventSystem::MouseLeftId, {320.0f + 90.0f, 180.0f});
    Step();
    EXPECT_EQ(Without(log, ".update"), (Log{"crate.exit"}));

    // The same point under an interface element goes to the element only.
    log.clear();
    // Turns the screen point (100, 100) back into the world: x is 10 - 220 / 32 = 3.125 and y is
    // -80 / 32 = -2.5. The crate now lies exactly under the panel.
    crate.SetPosition({10.0f + (100.0f - 320.0f) / 32.0f, (100.0f - 180.0f) / 32.0f, 0.0f});  // behind the panel
    events->PointerMove(EventSystem::MouseLeftId, {100.0f, 100.0f});
    Click({100.0f, 100.0f});
    Step();
    // The panel has no handlers for these events, yet it still keeps them from the crate behind
    // it.
    EXPECT_EQ(Without(log, ".update"), Log{});
    EXPECT_TRUE(events->IsPointerOverUI());
    // Once the panel is inactive the same click reaches the crate, which shows that the crate
    // really was under that point.
    canvasObject->FindDescendant("Panel")->SetActive(false);
    Click({100.0f, 100.0f});
    Step();
    EXPECT_EQ(Without(log, ".update"), (Log{"crate.enter", "crate.down", "crate.up", "crate.click1"}));
}
