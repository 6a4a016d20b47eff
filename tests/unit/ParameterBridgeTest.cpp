/*
 * Drives a ParameterBridge between a processor, a RecordingPage that records what the bridge
 * emits, and a RecordingHost that records gesture begins, sets and ends, and checks what the
 * bridge sends and applies. Page events (params, touch, ui, panic) reach the processor even before
 * the page says ready, but nothing is emitted until pageIsReady. After that, each
 * sendMetersAndState emits "meters", and adds a full "state" only when the snapshot of parameter
 * values and tempo differs from the last one sent or a full state is owed. Touches hold host
 * gestures open until released, until the page goes, or until the bridge is destroyed. Malformed
 * payloads are ignored without tripping a JUCE assertion.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "ParameterBridge.h"

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>

namespace
{
// Member names of every "state" payload, compared in this order: the parameters under their page
// keys (pingpong appears as mode), then the tempo and the two UI settings tint and neg.
const juce::StringArray stateMembers { "time", "fb", "hp", "lp", "res", "drive", "wob", "mix", "width", "pan", "duck", "crazy",
                                       "mode", "sat", "satType", "agc", "dryKill", "bypass", "sync", "div", "bpm", "tint", "neg" };

// Members are built in declaration order, so the processor exists before the bridge and the host
// recorder that both refer to it.
class Bridge : public ::testing::Test
{
protected:
    TolvaneAudioProcessor processor;
    RecordingPage page;
    ParameterBridge bridge { processor, page.emitter() };
    RecordingHost host { processor };

    // Parse the JSON text and hand it to the bridge as the page's params or touch event.
    void params (const char* json) { bridge.applyParamsFromPage (juce::JSON::parse (json)); }
    void touch (const char* json) { bridge.applyTouchFromPage (juce::JSON::parse (json)); }

    // The page has loaded and had its first "state"; forget what that took.
    void settle()
    {
        bridge.pageIsReady();
        bridge.sendMetersAndState();
        // Clearing both recorders after the first state lets each test count only the events its
        // own steps cause.
        page.clear();
        host.calls.clear();
    }

    juce::StringArray tick()
    {
        // The page record is cleared first, so the returned names are only what this one
        // sendMetersAndState emitted. That is {"meters"} when nothing changed, or {"meters",
        // "state"} after a change.
        page.clear();
        bridge.sendMetersAndState();
        return page.names();
    }
};

// Collects what JUCE prints to the standard error stream while it lives: in a Debug build, a
// failed assertion prints "JUCE Assertion failure in <file>:<line>" there. (A Release build
// compiles assertions out, so this sees none.)
class AssertionWatch
{
public:
    // Swaps std::cerr's buffer for the string stream's and keeps the old one for the destructor to
    // restore. captured is declared before previous, so it is already built when previous's
    // initialiser asks for its buffer.
    AssertionWatch() : previous (std::cerr.rdbuf (captured.rdbuf())) {}
    ~AssertionWatch() { std::cerr.rdbuf (previous); }

    juce::String failures() const { return captured.str(); }

private:
    std::ostringstream captured;
    std::streambuf* previous;
};

// What one tick may emit: metersOnly when the snapshot is unchanged, metersAndState when it
// differs or a full state is owed.
const juce::StringArray metersOnly { "meters" };
const juce::StringArray metersAndState { "meters", "state" };
} // namespace

TEST_F (Bridge, sendsNothingBeforeReadyButAppliesPageEvents)
{
    // Before ready, ticks emit nothing, yet params, touch and panic below still reach the
    // processor and the touched list, and emit nothing afterwards either.
    EXPECT_TRUE (tick().isEmpty());
    EXPECT_TRUE (tick().isEmpty());

    params (R"({"mix": 0.5})");
    touch (R"({"key": "fb", "on": true})");
    bridge.requestPanic();

    EXPECT_NEAR (rawValue (processor, "mix"), 0.5f, 1.0e-6f);
    EXPECT_EQ (bridge.getTouchedParams(), juce::StringArray ("fb"));
    EXPECT_TRUE (processor.panicRequested.load());
    EXPECT_TRUE (tick().isEmpty());
}

TEST_F (Bridge, readyThenTickSendsMetersThenAFullState)
{
    processor.meterLeft = 0.25f;
    processor.meterRight = 0.7f;
    processor.gainReductionDb = -3.5f;
    processor.hostPlaying = true;
    // Set before ready so that the first meters and state carry these values. The time is compared
    // exactly as a double, so it must reach the page unrounded.
    processor.hostTimeSeconds = 12.345678901;
    processor.hostBpm = 128.5f;
    processor.uiTint = 0.3f;
    processor.uiNeg = true;

    bridge.pageIsReady();
    EXPECT_TRUE (page.names().isEmpty()) << "the preset list is the editor's; the bridge sends nothing on ready";
    EXPECT_EQ (tick(), metersAndState);

    // events[0] is meters and events[1] is state, since tick returned exactly that order.
    const auto& meters = page.events[0].payload;
    EXPECT_EQ (RecordingPage::memberNames (meters), juce::StringArray ({ "l", "r", "gr", "playing", "time", "bpm" }));
    EXPECT_EQ ((double) meters["l"], (double) 0.25f);
    EXPECT_EQ ((double) meters["r"], (double) 0.7f);
    EXPECT_EQ ((double) meters["gr"], (double) -3.5f);
    EXPECT_TRUE (meters["playing"].isBool() && (bool) meters["playing"]);
    EXPECT_EQ ((double) meters["time"], 12.345678901);
    EXPECT_EQ ((double) meters["bpm"], 128.5);

    const auto& state = page.events[1].payload;
    ASSERT_EQ (RecordingPage::memberNames (state), stateMembers);

    // The defaults, widened from single precision: the page sees 0.13f, not 0.13.
    const std::pair<const char*, double> numbers[] = {
        { "time", 250.0 },
        { "fb", (double) 0.13f },
        { "hp", 120.0 },
        { "lp", 6000.0 },
        { "res", 0.0 },
        { "drive", 0.0 },
        { "wob", (double) 0.2f },
        { "mix", (double) 0.4f },
        { "width", 1.0 },
        { "pan", 0.0 },
        { "duck", 0.0 },
        { "crazy", 0.0 },
        { "bpm", 128.5 },
        { "tint", (double) 0.3f },
    };

    // isDouble rules out an integer var, so even whole values such as 250 must reach the page as
    // doubles. The relative tolerance is zero for res and pan at 0, so those must match exactly.
    for (const auto& [key, expected] : numbers)
    {
        EXPECT_TRUE (state[key].isDouble()) << key;
        EXPECT_NEAR ((double) state[key], expected, std::abs (expected) * 1.0e-6) << key;
    }

    // Checked exactly as 0.13f widened (about 0.1299999952), which the tolerance above would not
    // tell apart from the double 0.13.
    EXPECT_EQ ((double) state["fb"], (double) 0.13f);
    EXPECT_EQ (state["mode"].toString(), "pp");
    EXPECT_EQ (state["satType"].toString(), "tape");
    EXPECT_EQ (state["div"].toString(), "1/8");

    for (const auto& [key, expected] : { std::pair ("sat", true), std::pair ("agc", true), std::pair ("dryKill", false),
                                         std::pair ("bypass", false), std::pair ("sync", true), std::pair ("neg", true) })
    {
        EXPECT_TRUE (state[key].isBool()) << key;
        EXPECT_EQ ((bool) state[key], expected) << key;
    }

    EXPECT_EQ (tick(), metersOnly) << "nothing moved, so no second state";
    EXPECT_EQ (tick(), metersOnly);
}

TEST_F (Bridge, stateTextsFollowTheParameters)
{
    struct Case
    {
        const char* id;
        float value;
        const char* member;
        juce::var expected;
    };
    const Case cases[] = {
        { "pingpong", 0.0f, "mode", "normal" },
        { "pingpong", 1.0f, "mode", "pp" },
        { "satType", 1.0f, "satType", "tube" },
        { "satType", 2.0f, "satType", "fuzz" },
        { "div", 0.0f, "div", "1/16" },
        { "div", 1.0f, "div", "1/8T" },
        { "div", 4.0f, "div", "1/8D" },
        { "div", 7.0f, "div", "1/2" },
        { "sat", 0.0f, "sat", false },
        { "agc", 0.0f, "agc", false },
        { "dryKill", 1.0f, "dryKill", true },
        { "bypass", 1.0f, "bypass", true },
        { "sync", 0.0f, "sync", false },
    };

    // Settle first, so that each automated change is what triggers a state, not the initial full
    // one.
    settle();

    for (const auto& c : cases)
    {
        automate (processor, c.id, c.value);
        ASSERT_EQ (tick(), metersAndState) << c.id << " " << c.value;
        const auto& got = page.last ("state")[c.member];
        // hasSameTypeAs keeps a switch reported as a bool and a choice as a string, so 0 or
        // "false" would not pass.
        EXPECT_TRUE (got.hasSameTypeAs (c.expected)) << c.member;
        EXPECT_EQ (got, c.expected) << c.id << " " << c.value;
    }
}

TEST_F (Bridge, snapshotIsEveryNormalisedValueThenTheTempo)
{
    processor.hostBpm = 97.0f;
    automate (processor, "mix", 0.25f);

    const auto snapshot = bridge.takeParameterSnapshot();
    const auto& parameters = processor.getParameters();
    // The loop checks each parameter's normalised value at its own index; the host tempo follows
    // at index 20.
    ASSERT_EQ (snapshot.size(), 21u);

    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (snapshot[(size_t) i], parameters[i]->getValue()) << i;

    EXPECT_NEAR (snapshot[0], 0.5f, 1.0e-6f) << "Time's default sits at the middle of its travel";
    EXPECT_EQ (snapshot[7], 0.25f) << "mix";
    EXPECT_EQ (snapshot[20], 97.0f) << "the tempo, not normalised";
}

TEST_F (Bridge, aSecondReadySendsAFullStateAgainAndKeepsHeldGestures)
{
    settle();
    touch (R"({"key": "fb", "on": true})");
    host.calls.clear();

    bridge.pageIsReady();
    // pageIsReady clears the last-sent snapshot, so the next tick owes a full state though no
    // value moved. The held fb gesture survives, and the host hears nothing.
    EXPECT_TRUE (bridge.getLastSentSnapshot().empty());
    EXPECT_EQ (tick(), metersAndState);
    EXPECT_EQ (RecordingPage::memberNames (page.last ("state")), stateMembers);
    EXPECT_EQ (bridge.getTouchedParams(), juce::StringArray ("fb"));
    EXPECT_TRUE (host.calls.isEmpty());
}

TEST_F (Bridge, paramsMapPageKeysToParameters)
{
    struct Case
    {
        const char* json;
        const char* id;
        float expected;
        std::optional<std::pair<const char*, float>> before {};
    };

    // Out-of-range numbers clamp (time 5000 to 2000, -5 and null to 20), and numeric text is read
    // as a number. mode sets ping-pong only for exactly "pp", while satType names match in any
    // case and unknown names give 0. Where the expected result could equal the starting value,
    // before first moves the parameter away, so the case proves a change.
    const Case cases[] = {
        { R"({"time": 300})", "time", 300.0f },
        { R"({"time": 5000})", "time", 2000.0f },
        { R"({"time": -5})", "time", 20.0f },
        { R"({"time": null})", "time", 20.0f },
        { R"({"time": "640"})", "time", 640.0f },
        { R"({"fb": 1.5})", "fb", 1.1f },
        { R"({"hp": 35.5})", "hp", 35.5f },
        { R"({"lp": 100})", "lp", 400.0f },
        { R"({"res": -10})", "res", -6.0f },
        { R"({"drive": 0.75})", "drive", 0.75f },
        { R"({"wob": 0})", "wob", 0.0f },
        { R"({"width": 0.5})", "width", 0.5f },
        { R"({"pan": -0.25})", "pan", -0.25f },
        { R"({"duck": 0.7})", "duck", 0.7f },
        { R"({"crazy": 0.3})", "crazy", 0.3f },
        { R"({"sat": false})", "sat", 0.0f },
        { R"({"agc": 0})", "agc", 0.0f },
        { R"({"dryKill": true})", "dryKill", 1.0f },
        { R"({"bypass": 1})", "bypass", 1.0f },
        { R"({"sync": null})", "sync", 0.0f },
        { R"({"mode": "normal"})", "pingpong", 0.0f },
        { R"({"mode": "PP"})", "pingpong", 0.0f },
        { R"({"mode": null})", "pingpong", 0.0f },
        { R"({"mode": "pp"})", "pingpong", 1.0f, std::pair ("pingpong", 0.0f) },
        { R"({"satType": "fuzz"})", "satType", 2.0f },
        { R"({"satType": "FUZZ"})", "satType", 2.0f },
        { R"({"satType": "Tube"})", "satType", 1.0f },
        { R"({"satType": "warm"})", "satType", 0.0f, std::pair ("satType", 2.0f) },
        { R"({"satType": null})", "satType", 0.0f, std::pair ("satType", 1.0f) },
        { R"({"div": "1/4"})", "div", 5.0f },
        { R"({"div": "1/16"})", "div", 0.0f },
        { R"({"div": ""})", "div", 2.0f },
        { R"({"div": "1/8t"})", "div", 2.0f },
        { R"({"div": null})", "div", 2.0f },
        { R"({"div": 5})", "div", 2.0f },
    };

    AssertionWatch assertions;

    for (const auto& c : cases)
    {
        // A fresh processor and bridge per case, so no case starts from a value an earlier one
        // left.
        TolvaneAudioProcessor p;
        RecordingPage sink;
        ParameterBridge b (p, sink.emitter());

        if (c.before)
            automate (p, c.before->first, c.before->second);

        b.applyParamsFromPage (juce::JSON::parse (c.json));
        // The tolerance scales with the value, e.g. 1e-4 for 0.75 and 0.2 for 2000, to absorb the
        // round trip through the normalised value.
        EXPECT_NEAR (rawValue (p, c.id), c.expected, 1.0e-4f * juce::jmax (1.0f, std::abs (c.expected))) << c.json;
        // Applying params never emits anything to the page.
        EXPECT_TRUE (sink.events.empty()) << c.json;
    }
}

TEST_F (Bridge, paramsIgnoresKeysOutsideTheVocabulary)
{
    // bpm, tint and neg only go out to the page, pingpong is not a page key (the page says mode),
    // and keys are case-sensitive, so none of these changes anything.
    params (R"({"bpm": 90, "tint": 0.9, "neg": true, "pingpong": false, "Time": 30, "nothing": 1})");
    EXPECT_TRUE (host.calls.isEmpty());
    EXPECT_EQ (processor.hostBpm.load(), 120.0f);
    EXPECT_EQ (processor.uiTint.load(), 0.0f);
    EXPECT_FALSE (processor.uiNeg.load());
    EXPECT_EQ (rawValue (processor, "pingpong"), 1.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "time"), 250.0f);
}

TEST_F (Bridge, paramsSetsValuesInThePayloadsOrder)
{
    params (R"({"mix": 0.1, "fb": 0.5, "mode": "normal"})");
    // Each key set without a held touch gets its own begin, set and end, in the order the keys
    // stand in the parsed object.
    EXPECT_EQ (host.kinds(), juce::StringArray ({ "begin mix", "set mix", "end mix", "begin fb", "set fb", "end fb",
                                                  "begin pingpong", "set pingpong", "end pingpong" }));
}

TEST_F (Bridge, paramsCarryingTheCurrentValuesNotifiesNothing)
{
    settle();
    // A second ready and tick resend a full state, because settle cleared the page record and
    // last("state") needs one to copy.
    bridge.pageIsReady();
    bridge.sendMetersAndState();

    // Send back exactly what the page was told, as the page would after its first state.
    auto values = page.last ("state").clone();
    // Outgoing-only members are dropped. The rest equal the current values, so no gesture is
    // opened and the next tick owes no state.
    for (const auto* key : { "bpm", "tint", "neg" })
        values.getDynamicObject()->removeProperty (key);

    bridge.applyParamsFromPage (values);
    EXPECT_TRUE (host.calls.isEmpty()) << host.calls.joinIntoString (", ");
    EXPECT_EQ (tick(), metersOnly);
}

TEST_F (Bridge, differencesWithinTheToleranceAreSkipped)
{
    // Mix is linear over 0..1, so its normalised difference is the difference itself.
    automate (processor, "mix", 0.5f);
    host.calls.clear();

    // 5e-7 lies within the skip tolerance and 3e-6 beyond it, so the tolerance falls between the
    // two.
    bridge.applyParamsFromPage (object ({ { "mix", 0.5 + 5.0e-7 } }));
    EXPECT_TRUE (host.calls.isEmpty());

    bridge.applyParamsFromPage (object ({ { "mix", 0.5 + 3.0e-6 } }));
    EXPECT_EQ (host.kinds(), juce::StringArray ({ "begin mix", "set mix", "end mix" }));
}

TEST_F (Bridge, anUnheldChangeGetsAGestureOfItsOwnAndIsNotEchoed)
{
    settle();
    params (R"({"time": 5000})");

    EXPECT_EQ (host.kinds(), juce::StringArray ({ "begin time", "set time", "end time" }));
    // The clamped 2000 is the top of time's range, normalised 1, and the recorder prints it to
    // seven decimals.
    EXPECT_EQ (host.calls[1], "set time 1.0000000");
    EXPECT_EQ (rawValue (processor, "time"), 2000.0f);
    // Applying the page's params refreshes the last-sent snapshot, so the clamped value does not
    // come back as a state.
    EXPECT_EQ (tick(), metersOnly) << "the page keeps its 5000 until something else moves";
}

TEST_F (Bridge, aHeldParameterChangesInsideThePagesGesture)
{
    touch (R"({"key": "fb", "on": true})");
    const auto announced = processor.apvts.getParameter ("fb")->getValue();
    // A touch begins the gesture and at once sets the parameter to its current value.
    EXPECT_EQ (host.calls, juce::StringArray ("begin fb", "set fb " + juce::String (announced, 7)));

    host.calls.clear();
    params (R"({"fb": 0.5, "mix": 0.9})");
    // fb is inside its open gesture, so it is only set; mix is not held, so it gets a gesture of
    // its own.
    EXPECT_EQ (host.kinds(), juce::StringArray ({ "set fb", "begin mix", "set mix", "end mix" }));
    EXPECT_EQ (bridge.getTouchedParams(), juce::StringArray ("fb"));

    host.calls.clear();
    touch (R"({"key": "fb", "on": false})");
    // A second release of the same key ends nothing more.
    touch (R"({"key": "fb", "on": false})");
    EXPECT_EQ (host.calls, juce::StringArray ("end fb"));
    EXPECT_TRUE (bridge.getTouchedParams().isEmpty());
}

TEST_F (Bridge, touchOfModeHoldsPingPong)
{
    touch (R"({"key": "mode", "on": true})");
    // Touching mode twice begins pingpong once; the set carries its current value 1, the default
    // ping-pong.
    touch (R"({"key": "mode", "on": true})");
    EXPECT_EQ (host.calls, juce::StringArray ({ "begin pingpong", "set pingpong 1.0000000" }));
    EXPECT_EQ (bridge.getTouchedParams(), juce::StringArray ("pingpong"));

    params (R"({"mode": "normal"})");
    touch (R"({"key": "mode", "on": false})");
    // A touch without "on", after the release, adds nothing.
    touch (R"({"key": "mode"})");
    EXPECT_EQ (host.calls, juce::StringArray ({ "begin pingpong", "set pingpong 1.0000000", "set pingpong 0.0000000", "end pingpong" }));
    EXPECT_TRUE (bridge.getTouchedParams().isEmpty());
}

TEST_F (Bridge, touchOfNoParameterOrOfTheWrongKindChangesNothing)
{
    // mix is held first, so each malformed payload can be seen to leave it held and call nothing
    // on the host: unknown or miscased keys, bpm (no parameter), a missing or null key, and
    // payloads that are no object.
    touch (R"({"key": "mix", "on": true})");
    host.calls.clear();

    const char* payloads[] = {
        R"({"key": "nothing", "on": true})",
        R"({"key": "Mix", "on": false})",
        R"({"key": "bpm", "on": true})",
        R"({"on": true})",
        R"({"key": null, "on": true})",
        R"([{"key": "mix", "on": false}])",
        R"("mix")",
        R"(42)",
        R"(null)",
    };

    for (const auto* json : payloads)
    {
        touch (json);
        EXPECT_TRUE (host.calls.isEmpty()) << json;
        EXPECT_EQ (bridge.getTouchedParams(), juce::StringArray ("mix")) << json;
    }
}

TEST_F (Bridge, endAllGesturesEndsEachHeldGestureOnce)
{
    touch (R"({"key": "fb", "on": true})");
    touch (R"({"key": "mix", "on": true})");
    touch (R"({"key": "mode", "on": true})");
    host.calls.clear();

    bridge.endAllGestures();
    // Ends come in the order the touches began.
    EXPECT_EQ (host.calls, juce::StringArray ({ "end fb", "end mix", "end pingpong" }));
    EXPECT_TRUE (bridge.getTouchedParams().isEmpty());

    // A second call finds nothing held and adds no calls.
    bridge.endAllGestures();
    EXPECT_EQ (host.calls.size(), 3);
}

// However the bridge goes (its editor closed while the page held a knob), the host never keeps
// a gesture open.
TEST_F (Bridge, gesturesThePageStillHoldsEndWhenTheBridgeGoes)
{
    // The watch is declared before the processor, so it also catches anything asserted while the
    // processor, host recorder and bridge are destroyed.
    AssertionWatch assertions;

    {
        TolvaneAudioProcessor p;
        RecordingHost watcher (p);

        {
            RecordingPage sink;
            ParameterBridge b (p, sink.emitter());
            b.applyTouchFromPage (juce::JSON::parse (R"({"key": "fb", "on": true})"));
            b.applyTouchFromPage (juce::JSON::parse (R"({"key": "mode", "on": true})"));
            watcher.calls.clear();
        }

        // Destroying only the bridge, with the processor still alive, ends each gesture it held.
        EXPECT_EQ (watcher.kinds(), juce::StringArray ({ "end fb", "end pingpong" }));
    }

    EXPECT_EQ (assertions.failures(), "");
}

TEST_F (Bridge, changesMadeElsewhereSendAStateCarryingEveryValue)
{
    settle();
    params (R"({"fb": 0.8})");
    // The page's own change sends no state; the host-side change after it does, and that state
    // also carries fb at 0.8.
    EXPECT_EQ (tick(), metersOnly);

    automate (processor, "mix", 0.9f);
    EXPECT_EQ (tick(), metersAndState);
    const auto& state = page.last ("state");
    EXPECT_EQ (RecordingPage::memberNames (state), stateMembers);
    EXPECT_NEAR ((double) state["mix"], 0.9, 1.0e-6);
    EXPECT_NEAR ((double) state["fb"], 0.8, 1.0e-6) << "the page's own value rides along";
    EXPECT_EQ (tick(), metersOnly);
}

TEST_F (Bridge, aPageOffTheScreenGetsNothingAndAFullStateWhenBack)
{
    settle();
    // While hidden, ticks emit nothing, not even meters. Showing again after being hidden owes one
    // full state, which carries tint as well, though tint is no parameter.
    bridge.setPageShown (false);
    automate (processor, "mix", 0.9f);
    processor.uiTint = 0.3f;
    EXPECT_TRUE (tick().isEmpty());
    EXPECT_TRUE (tick().isEmpty()) << "nothing piles up either";

    bridge.setPageShown (true);
    EXPECT_EQ (tick(), metersAndState) << "what changed meanwhile, on the first tick back";
    EXPECT_NEAR ((double) page.last ("state")["mix"], 0.9, 1.0e-6);
    EXPECT_NEAR ((double) page.last ("state")["tint"], 0.3, 1.0e-6);
    EXPECT_EQ (tick(), metersOnly);

    // Back on the screen without having left it: no second full "state".
    bridge.setPageShown (true);
    EXPECT_EQ (tick(), metersOnly);
}

TEST_F (Bridge, theTempoIsPartOfTheSnapshot)
{
    settle();
    // The tempo is part of the snapshot, so a tempo change alone sends a state.
    processor.hostBpm = 121.0f;
    EXPECT_EQ (tick(), metersAndState);
    EXPECT_EQ ((double) page.last ("meters")["bpm"], 121.0);
    EXPECT_EQ ((double) page.last ("state")["bpm"], 121.0);
    EXPECT_EQ (tick(), metersOnly);

    // A NaN never equals itself: the state goes out on every tick.
    processor.hostBpm = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (tick(), metersAndState);
    EXPECT_EQ (tick(), metersAndState);
}

TEST_F (Bridge, paramsPayloadsThatAreNoObjectAreIgnoredAndLeaveTheSnapshot)
{
    settle();
    automate (processor, "mix", 0.9f);
    host.calls.clear();

    // None of these is an object, so each is ignored whole. Because the snapshot is not refreshed,
    // the host's earlier mix change still sends a state.
    for (const auto& payload : { juce::var(), juce::var (5), juce::var ("mix"), juce::JSON::parse (R"([{"mix": 0.1}])"),
                                 juce::JSON::parse ("[0.1, 0.2]") })
        bridge.applyParamsFromPage (payload);

    EXPECT_TRUE (host.calls.isEmpty());
    EXPECT_EQ (tick(), metersAndState) << "the host's change was not swallowed by a refreshed snapshot";
}

TEST_F (Bridge, valuesOfTheWrongKindNeverCrashOrSetNaN)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        juce::var value;
        std::optional<float> time;
    };
    // NaN, as a number or as text, leaves time at 250. Infinities and huge numbers, as numbers or
    // text, clamp to an end of the range. Arrays, objects, true and non-numeric text come out as
    // time's lowest value, 20.
    const Case cases[] = {
        { nan, std::nullopt }, // unchanged
        { "nan", std::nullopt },
        { "NaN", std::nullopt },
        { inf, 2000.0f },
        { -inf, 20.0f },
        { "inf", 2000.0f },
        { "-inf", 20.0f },
        { 1.0e300, 2000.0f },
        { -1.0e300, 20.0f },
        { (juce::int64) 1 << 62, 2000.0f },
        { juce::JSON::parse ("[1, 2]"), 20.0f },
        { juce::JSON::parse ("{}"), 20.0f },
        { true, 20.0f },
        { "abc", 20.0f },
    };

    AssertionWatch assertions;

    for (const auto& c : cases)
    {
        TolvaneAudioProcessor p;
        RecordingPage sink;
        ParameterBridge b (p, sink.emitter());

        juce::DynamicObject::Ptr payload = new juce::DynamicObject();
        // Every page key gets the same bad value, so every parameter meets it in one call.
        for (const auto* key : { "time", "fb", "hp", "lp", "res", "drive", "wob", "mix", "width", "pan", "duck", "crazy",
                                 "mode", "sat", "satType", "agc", "dryKill", "bypass", "sync", "div" })
            payload->setProperty (key, c.value);

        b.applyParamsFromPage (juce::var (payload.get()));

        // Every normalised value must stay finite and inside 0..1.
        for (auto* parameter : p.getParameters())
        {
            const auto v = parameter->getValue();
            EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << c.value.toString() << " " << parameter->getName (20);
        }

        EXPECT_FLOAT_EQ (rawValue (p, "time"), c.time.value_or (250.0f)) << c.value.toString();
    }

    // A value that is no number never reaches a parameter's range, which asserts on it.
    EXPECT_EQ (assertions.failures(), "");
}

TEST_F (Bridge, uiKeepsTintAndNegativeWithoutSendingState)
{
    settle();

    bridge.applyUiFromPage (juce::JSON::parse (R"({"tint": 1.7})"));
    EXPECT_EQ (processor.uiTint.load(), 1.7f) << "no range check";
    EXPECT_FALSE (processor.uiNeg.load());
    EXPECT_EQ (tick(), metersOnly);

    bridge.applyUiFromPage (juce::JSON::parse (R"({"neg": true})"));
    EXPECT_EQ (processor.uiTint.load(), 1.7f);
    EXPECT_TRUE (processor.uiNeg.load());
    EXPECT_EQ (tick(), metersOnly);

    automate (processor, "wob", 0.5f);
    EXPECT_EQ (tick(), metersAndState);
    EXPECT_EQ ((double) page.last ("state")["tint"], (double) 1.7f);
    EXPECT_TRUE ((bool) page.last ("state")["neg"]);

    // Payloads without tint or neg, or that are no object, leave both as they were.
    for (const auto* json : { "{}", R"({"other": 1})", "[1]", "3", R"("tint")", "null" })
    {
        bridge.applyUiFromPage (juce::JSON::parse (json));
        EXPECT_EQ (processor.uiTint.load(), 1.7f) << json;
        EXPECT_TRUE (processor.uiNeg.load()) << json;
    }

    // An explicit null resets tint to 0 and neg to false, unlike a missing key.
    bridge.applyUiFromPage (juce::JSON::parse (R"({"tint": null, "neg": null})"));
    EXPECT_EQ (processor.uiTint.load(), 0.0f);
    EXPECT_FALSE (processor.uiNeg.load());
}

TEST_F (Bridge, aTintThatIsNoFiniteNumberIsNotKept)
{
    processor.uiTint = 0.25f;

    for (const auto& tint : { juce::var (std::numeric_limits<double>::quiet_NaN()), juce::var (std::numeric_limits<double>::infinity()),
                              juce::var ("nan"), juce::var ("-inf") })
    {
        // NaN and the infinities, as numbers or text, are dropped and the old tint is kept,
        // whereas null sets it to 0.
        bridge.applyUiFromPage (object ({ { "tint", tint } }));
        EXPECT_EQ (processor.uiTint.load(), 0.25f) << tint.toString();
    }
}

TEST_F (Bridge, panicRaisesTheOneShotFlag)
{
    // Requesting twice leaves the flag simply raised; panic touches neither the page nor the host.
    bridge.requestPanic();
    bridge.requestPanic();
    EXPECT_TRUE (processor.panicRequested.load());
    EXPECT_TRUE (page.events.empty());
    EXPECT_TRUE (host.calls.isEmpty());
}

// A page that goes with its process (killed, crashed) leaves no gesture open, and nothing is
// sent to the web view until a page loaded again says "ready", when a full "state" follows.
TEST_F (Bridge, aPageThatGoesEndsItsGesturesAndHearsNothingUntilTheNextReady)
{
    settle();
    touch (R"({"key": "fb", "on": true})");
    touch (R"({"key": "mode", "on": true})");
    host.calls.clear();

    // pageGone ends held gestures in the order they began, empties the touched list and clears the
    // ready flag.
    bridge.pageGone();
    EXPECT_EQ (host.calls, juce::StringArray ({ "end fb", "end pingpong" }));
    EXPECT_TRUE (bridge.getTouchedParams().isEmpty());
    EXPECT_FALSE (bridge.isPageReady());

    // A host change while the page is gone is not sent but still owed: the first tick after the
    // new ready carries it.
    automate (processor, "mix", 0.9f);
    EXPECT_TRUE (tick().isEmpty());
    EXPECT_TRUE (tick().isEmpty());

    host.calls.clear();
    bridge.pageIsReady();
    EXPECT_EQ (tick(), metersAndState);
    EXPECT_NEAR (static_cast<double> (page.last ("state")["mix"]), 0.9, 1.0e-6) << "the value the host set while the page was gone";
    EXPECT_TRUE (host.calls.isEmpty()) << "a page loaded again touches no parameter";
}
