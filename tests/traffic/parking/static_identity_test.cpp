// A static parked aircraft that stands for a live one: the identity rules in their order (hexid,
// registration, callsign) with their lines, empty texts that never match, only statics in the
// simulator; and the twin rule of the 61-s pass.
#include "traffic/conflict_rules_fixture.h"

#include "traffic/parking/static_identity.h"
#include "traffic/traffic.h"

#include <mutex>

namespace ksb::test {
namespace {

// Used both as the live aircraft's flight key and as a static's hexid. The hexid rule fires when
// the two are equal, while the 10000 case shows that an equal value alone does not fire it.
constexpr std::uint32_t kIdentityKey = 0x4ca001;

// Adds one stand, which the expected lines name A1. Every static in these tests that is given
// stand 1 stands there.
class StaticIdentityTest : public ConflictRulesTest {
protected:
    StaticIdentityTest() { addStands(1); }
};

// Each case builds one live aircraft and the static "EZY9*" on stand 1, then asks
// lf_checkSameIdentity whether they are the same. A non-null line means a match that logs exactly
// that line. When several rules hold, the line names the first one in the order hexid,
// registration, callsign.
TEST_F(StaticIdentityTest, TheFirstRuleThatHoldsDecidesAndWritesItsLine) {
    // Cases use designated initializers, so fields must be named in this declaration order. Any
    // field a case omits keeps the default below, which is chosen so that no rule holds.
    struct Case {
        const char* name;
        // The live aircraft; its callsign as received is its callsign.
        const char* callsign = "BAW123";
        const char* liveCoupled = "";
        const char* liveRegistration = "G-EUUA";
        std::uint32_t liveKey = kIdentityKey;
        bool onGround = true;
        // The static aircraft "EZY9*" on stand A1.
        std::uint32_t hexid = 0;
        const char* received = "EZY9";
        const char* coupled = "";
        const char* registration = "G-EZAA";
        LiveState state = LiveState::inSimulator;
        // Null both expects lf_checkSameIdentity to return false and expects an empty log.
        const char* line = nullptr; // no match
    };
    // With all defaults there is no match: hexids differ, registrations "G-EUUA" and "G-EZAA"
    // differ, and "BAW123" neither equals nor is a ghost ("EZY9_") of "EZY9".
    const Case cases[] = {
        {.name = "same hexid",
         .hexid = kIdentityKey,
         .line = "A1      : EZY9*    removed, new on ground BAW123 has same hexid"},
        {.name = "same hexid, airborne",
         .onGround = false,
         .hexid = kIdentityKey,
         .line = "A1      : EZY9*    removed, new airborne BAW123 has same hexid"},
        {.name = "the same value, but no hexid at 10000", .liveKey = 10000, .hexid = 10000},
        {.name = "another hexid", .hexid = kIdentityKey + 1},
        {.name = "hexid before registration and callsign",
         .hexid = kIdentityKey,
         .received = "BAW123",
         .registration = "G-EUUA",
         .line = "A1      : EZY9*    removed, new on ground BAW123 has same hexid"},
        {.name = "same registration",
         .hexid = kIdentityKey + 1,
         .registration = "G-EUUA",
         .line = "A1      : EZY9*    A320 removed, new on ground BAW123 has same regcode G-EUUA"},
        {.name = "registration before callsign",
         .received = "BAW123",
         .registration = "G-EUUA",
         .line = "A1      : EZY9*    A320 removed, new on ground BAW123 has same regcode G-EUUA"},
        {.name = "two empty registrations", .liveRegistration = "", .registration = ""},
        {.name = "same callsign as received",
         .received = "BAW123",
         .line = "A1      : EZY9*    \"BAW123 \" removed, new on ground BAW123 \"BAW123 \" has "
                 "same callsign BAW123"},
        {.name = "the live callsign is the static's coupled one",
         .coupled = "BAW123",
         .line = "A1      : EZY9*    \"EZY9 BAW123\" removed, new on ground BAW123 \"BAW123 \" "
                 "has coupled callsign BAW123"},
        {.name = "the live coupled callsign is the static's as received",
         .liveCoupled = "EZY9",
         .line = "A1      : EZY9*    \"EZY9 \" removed, new on ground BAW123 \"BAW123 EZY9\" has "
                 "coupled callsign EZY9"},
        {.name = "both coupled callsigns",
         .liveCoupled = "BAW124",
         .onGround = false,
         .coupled = "BAW124",
         .line = "A1      : EZY9*    \"EZY9 BAW124\" removed, new airborne BAW123 \"BAW123 "
                 "BAW124\" has coupled callsign BAW124"},
        {.name = "a ghost of the static's flight",
         .callsign = "EZY9_",
         .line = "A1      : EZY9*    \"EZY9 \" removed, new on ground EZY9_ \"EZY9_ \" has "
                 "coupled callsign EZY9"},
        {.name = "a ghost of its coupled flight",
         .callsign = "BAW124_",
         .coupled = "BAW124",
         .line = "A1      : EZY9*    \"EZY9 BAW124\" removed, new on ground BAW124_ \"BAW124_ "
                 "\" has coupled callsign BAW124"},
        {.name = "two empty coupled callsigns", .received = "KLM1"},
        {.name = "a lone \"_\" is no ghost of an empty text", .callsign = "_", .received = ""},
        {.name = "a two-character ghost",
         .callsign = "X_",
         .received = "X",
         .line = "A1      : EZY9*    \"X \" removed, new on ground X_ \"X_ \" has coupled "
                 "callsign X"},
        {.name = "callsign without the ghost mark is no match", .callsign = "EZY9X"},
        {.name = "queued static, same hexid",
         .hexid = kIdentityKey,
         .state = LiveState::creationRequested},
        {.name = "static being removed, same callsign",
         .received = "BAW123",
         .state = LiveState::beingRemoved},
        {.name = "static being removed, same registration",
         .registration = "G-EUUA",
         .state = LiveState::beingRemoved},
    };
    // One lock covers every case. Each iteration starts from clearAircraft, so aircraft from the
    // previous case cannot take part.
    std::lock_guard traffic(trafficState.trafficMutex);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop so that body() holds only the lines written by this case's check.
        LogCapture capture;
        clearAircraft();
        // Added with key 1, then overwritten with the case's key. The hexid comparison therefore
        // sees c.liveKey.
        LiveAircraft& live = addLiveAt(c.callsign, 1, kConflictUser, c.onGround);
        live.flightKey = c.liveKey;
        live.firstReceivedCallsign = c.callsign;
        live.coupledCallsign = c.liveCoupled;
        live.registration = c.liveRegistration;
        // Key 9 and tail "EZY9*" give the "EZY9*" every expected line starts with, after the stand
        // name padded to eight characters.
        const AiAircraft& parked = addStaticAircraft(StaticAircraftBuilder("EZY9*", 9)
                                                         .hexid(c.hexid)
                                                         .received(c.received)
                                                         .coupled(c.coupled)
                                                         .registration(c.registration)
                                                         .stand(1, kConflictUser)
                                                         .state(c.state));
        // Read together with the released() and state checks below, a match changes neither
        // aircraft's state and releases nothing.
        EXPECT_EQ(::lf_checkSameIdentity(live, parked), c.line != nullptr);
        // It only decides: the identity step of the main loop releases.
        EXPECT_EQ(parked.state, c.state);
        EXPECT_TRUE(released().empty());
        // Exactly one line for a match. In the "two empty" cases empty texts are equal yet write
        // nothing, so they count as no match.
        EXPECT_EQ(capture.body(), c.line != nullptr ? std::vector<std::string>{c.line}
                                                    : std::vector<std::string>{});
    }
}

// With raw logging off the callsign rule still matches ("BAW123" received against the live
// "BAW123"), but the fixture's log stays empty.
TEST_F(StaticIdentityTest, WithLogOffNothingIsWritten) {
    LOG.setRaw(false);
    std::lock_guard traffic(trafficState.trafficMutex);
    const LiveAircraft& live = addLiveAt("BAW123", 1, kConflictUser, true);
    const AiAircraft& parked =
        addStaticAircraft(StaticAircraftBuilder("BAW123*", 9).received("BAW123"));
    EXPECT_TRUE(::lf_checkSameIdentity(live, parked));
    EXPECT_TRUE(log_.body().empty());
}

// lf_removeStaticTwinOfLive releases at most the first static in the simulator whose tail is the
// live callsign plus "*" or whose registration equals the live one. It does so only when the live
// aircraft is on the ground and in the simulator, and each release adds one removal.
TEST_F(StaticIdentityTest, TheTwinOfALiveAircraftOnTheGroundIsReleased) {
    // A static defaults to an unmatching registration, the in-simulator state and no hexid. By
    // default only its tail can make it a twin.
    struct Twin {
        const char* tail;
        const char* registration = "G-EZAA";
        LiveState state = LiveState::inSimulator;
        std::uint32_t hexid = 0;
    };
    // Cases are positional aggregates, so callsign, registration, onGround and state must be given
    // in this order. Any trailing field left out keeps its default.
    struct Case {
        const char* name;
        std::vector<Twin> statics;
        std::vector<std::string> released;
        const char* callsign = "ABC123";
        const char* registration = "G-ABCD";
        bool onGround = true;
        LiveState state = LiveState::inSimulator;
    };
    // "the first of two twins" releases only EZY1*, even though ABC123* also matches. A statics
    // list in another order would release the other twin.
    const Case cases[] = {
        {"its callsign and \"*\"", {{"ABC123*"}}, {"ABC123*"}},
        {"its registration", {{"EZY1*", "G-ABCD"}}, {"EZY1*"}},
        {"the first of two twins", {{"EZY1*", "G-ABCD"}, {"ABC123*"}}, {"EZY1*"}},
        {"the twin after one being removed",
         {{"ABC123*", "G-EZAA", LiveState::beingRemoved}, {"EZY1*", "G-ABCD"}},
         {"EZY1*"}},
        {"a queued twin stays", {{"ABC123*", "G-EZAA", LiveState::creationRequested}}, {}},
        {"a tail without \"*\"", {{"ABC123"}}, {}},
        {"the same hexid alone", {{"EZY1*", "G-EZAA", LiveState::inSimulator, 0x4ca001}}, {}},
        {"two empty registrations", {{"EZY1*", ""}}, {}, "ABC123", ""},
        {"an empty callsign and a tail of \"*\"", {{"*"}}, {}, ""},
        {"the live aircraft airborne", {{"ABC123*"}}, {}, "ABC123", "G-ABCD", false},
        {"the live aircraft being removed",
         {{"ABC123*"}},
         {},
         "ABC123",
         "G-ABCD",
         true,
         LiveState::beingRemoved},
        {"the live aircraft not yet in the simulator",
         {{"ABC123*"}},
         {},
         "ABC123",
         "G-ABCD",
         true,
         LiveState::creationRequested},
    };
    std::lock_guard traffic(trafficState.trafficMutex);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAircraft();
        // The key equals kIdentityKey, which the "same hexid alone" case copies into a static. An
        // equal hexid is thus shown not to be a twin rule.
        LiveAircraft& live =
            addLiveAt(c.callsign, 0x4ca001, kConflictUser, c.onGround, 0.0, 0.0, c.state);
        live.registration = c.registration;
        std::uint32_t key = 1;
        for (const Twin& twin : c.statics) {
            // No stand is given, so twins are found without regard to stands.
            addStaticAircraft(StaticAircraftBuilder(twin.tail, key++)
                                  .registration(twin.registration)
                                  .hexid(twin.hexid)
                                  .state(twin.state));
        }
        // Snapshot of the removals queue taken before the call. The last check uses it to confirm
        // that the queue started empty.
        const std::deque<std::uint32_t> before = trafficState.removals;
        ::lf_removeStaticTwinOfLive(live);
        EXPECT_EQ(released(), c.released);
        // One removal per released static. Since the queue started empty, its size counts only
        // this call's removals.
        EXPECT_EQ(trafficState.removals.size(), c.released.size());
        // The live aircraft's state is never changed, whether or not a twin is found.
        EXPECT_EQ(live.state, c.state);
        EXPECT_TRUE(before.empty());
    }
}

} // namespace
} // namespace ksb::test
