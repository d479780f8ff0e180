// Real and soft learning: a live aircraft on a stand extends or adds a stand option, and the
// half hours it stood there unseen are filled in.
#include "traffic/stands/stand_options.h"

#include "airports/park_airport_state.h"
#include "core/checked_lookup.h"
#include "core/log.h"
#include "traffic/stands/stand_table.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <exception>

namespace {

// Filling covers gaps of at most this many half hours.
constexpr int kMaxFillGap = 5;

// The time n half hours earlier: slot 0 steps back to slot 47 of the day before.
DayHalfHour lf_halfHoursBefore(DayHalfHour time, int n) {
    // The loop handles any n. For example, day d, slot 2, n 5 gives slot -3, which becomes slot 45
    // of the day before d.
    std::int32_t day = gf_weekdayOf(time);
    std::int32_t slot = gf_halfHourOfPair(time) - n;
    while (slot < 0) {
        slot += 48;
        day = gf_weekdayBefore(day);
    }
    return gf_packDayHalfHour(day, slot);
}

// Returns the first used option on this stand that has this weekday, registration and kind.
// Entries numbered 0 are skipped.
StandObservation* lf_findLearnedOption(ParkPosition& stand, std::int32_t day,
                                       const std::string& registration, bool soft) {
    for (StandObservation& option : stand.observations) {
        if (option.sequenceNumber != 0 && option.day == day &&
            option.registration == registration && option.soft == soft) {
            return &option;
        }
    }
    return nullptr;
}

// One learning, real or soft; the caller catches.
bool lf_learn(ParkPosition& stand, LiveAircraft& aircraft, bool continued, DayHalfHour time,
              bool leaving, bool soft) {
    // Real and soft learning keep separate maps from flightKey to the weekday, half hour and
    // option number of that flight's last learning here.
    StandSearchMap& map = soft ? stand.softSearchMap : stand.realSearchMap;
    const std::int32_t day = gf_weekdayOf(time);
    const std::int32_t slot = gf_halfHourOfPair(time);
    // Only real learning forgets a departing aircraft.
    const bool forget = leaving && !soft;
    StandObservation* option = lf_findLearnedOption(stand, day, aircraft.registration, soft);

    if (option == nullptr) {
        const auto found = map.find(aircraft.flightKey);
        // This applies when a continued flight's last learning was on the previous weekday and 1
        // to 5 half hours ago. For example, entry slot 46 and now slot 1 gives 1 - 46 + 48 = 3, so
        // slot 47 of yesterday is marked on the old option and slot 0 of today on the new one.
        if (continued && found != map.end() && found->second.day == gf_weekdayBefore(day) &&
            slot - found->second.slot + 48 > 0 && slot - found->second.slot + 48 <= kMaxFillGap) {
            // It stood there since before midnight: the new day's option continues the old.
            StandSearchEntry& entry = found->second;
            const std::uint32_t number = gf_addStandOption(
                stand, aircraft, soft, time, aircraft.callsign, aircraft.registration);
            lf_fillHalfHoursAcrossMidnight(time, aircraft, slot - entry.slot + 48, number, stand,
                                           entry.option);
            entry = StandSearchEntry{day, slot, number};
            if (forget) {
                map.erase(found);
            }
        } else {
            // Any map entry the flight already had is overwritten, even one from another day or
            // from too long ago.
            const std::uint32_t number = gf_addStandOption(
                stand, aircraft, soft, time, aircraft.callsign, aircraft.registration);
            map.insert_or_assign(aircraft.flightKey, StandSearchEntry{day, slot, number});
        }
        gf_countLearnedUpdate();
        return true;
    }

    // The half hour is already known, so nothing is learned. A departing aircraft is still
    // forgotten.
    if (gf_bitTest(option->halfHours, static_cast<std::size_t>(slot))) {
        if (forget) {
            map.erase(aircraft.flightKey);
        }
        return false;
    }
    if (!option->learned) {
        return false; // an airport file's observation is never changed
    }
    gf_bitSet(option->halfHours, static_cast<std::size_t>(slot));
    // Learning that is not continued only marks this half hour and fills no gap.
    if (!continued) {
        if (forget) {
            map.erase(aircraft.flightKey);
        }
        gf_countLearnedUpdate();
        return true;
    }

    const std::uint32_t number = option->sequenceNumber;
    const auto found = map.find(aircraft.flightKey);
    if (found == map.end()) {
        // Without an earlier entry, a continued flight starts one unless it is departing.
        if (!forget) {
            map.emplace(aircraft.flightKey, StandSearchEntry{day, slot, number});
        }
    } else {
        StandSearchEntry& entry = found->second;
        if (entry.day != day || entry.slot != slot) {
            // The gap is filled only when it is 1 to 5 half hours. For example, entry slot 10
            // today and now slot 13 gives k = 3, which marks slots 11, 12 and 13 on entry.option.
            // A larger gap leaves the entry as it was.
            for (int k = 1; k <= kMaxFillGap; ++k) {
                if (entry.day == day && (entry.slot + k) % 48 == slot) {
                    lf_fillHalfHours(time, aircraft, k, stand, entry.option);
                    entry.slot = slot;
                    break;
                }
                // Across midnight, entry day before at slot 47 and now slot 1 gives k = 2. The
                // entry then moves to today's option.
                if (day == gf_weekdayAfter(entry.day) && slot - entry.slot + 48 == k) {
                    lf_fillHalfHoursAcrossMidnight(time, aircraft, k, number, stand, entry.option);
                    entry = StandSearchEntry{day, slot, number};
                    break;
                }
            }
        }
        if (forget) {
            map.erase(found);
        }
    }
    gf_countLearnedUpdate();
    return true;
}

// The guards of both kinds of learning; a failure is logged and learns nothing more.
bool lf_learnOnStand(std::uint32_t standId, LiveAircraft& aircraft, bool continued,
                     DayHalfHour time, bool leaving, bool soft) {
    // The try catches any std::exception from the learning and its bitset checks.
    try {
        // Real learning needs to know the aircraft; soft learning records whatever stood there.
        if (gf_parkAirportState().stands.empty() ||
            (!soft && (aircraft.registration.empty() || aircraft.callsign.empty()))) {
            return false;
        }
        ParkPosition* stand = gf_findStandById(standId);
        return stand != nullptr && lf_learn(*stand, aircraft, continued, time, leaving, soft);
    } catch (const std::exception& e) {
        gf_log(fmt::format("Add {} option exception, hh_now: {}, {}", soft ? "soft" : "real",
                           gf_halfHourOfPair(time), e.what()));
        return false;
    }
}

} // namespace

bool lf_addRealOption(std::uint32_t standId, LiveAircraft& aircraft, bool continued,
                      DayHalfHour time, bool leaving) {
    return lf_learnOnStand(standId, aircraft, continued, time, leaving, false);
}

bool lf_addSoftOption(std::uint32_t standId, LiveAircraft& aircraft, bool continued,
                      DayHalfHour time) {
    return lf_learnOnStand(standId, aircraft, continued, time, false, true);
}

// Refuses a learning within 3 half hours of the flight's last one unless force is set. For
// example, last slot 46 and now slot 1 gives (1 - 46 + 48) % 48 = 3, which is accepted, while now
// slot 47 gives 1, which is refused. An unknown flight is appended and accepted.
bool lf_markLastLearned(DayHalfHour time, std::uint32_t flightKey, bool force) {
    const std::int32_t slot = gf_halfHourOfPair(time);
    for (ksb::LastLearned& entry : trafficState.lastLearned) {
        if (entry.flightKey == flightKey) {
            if (!force && (slot - entry.slot + 48) % 48 < 3) {
                return false; // learned less than 1.5 hours ago
            }
            entry.slot = slot;
            return true;
        }
    }
    trafficState.lastLearned.push_back({flightKey, slot});
    return true;
}

void lf_removeLastLearned(std::uint32_t flightKey) {
    std::vector<ksb::LastLearned>& list = trafficState.lastLearned;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].flightKey == flightKey) {
            // Only the first entry with this flightKey is removed, by moving the last entry into
            // its place, so the list order is not kept.
            list[i] = list.back();
            list.pop_back();
            return;
        }
    }
}

void lf_fillHalfHours(DayHalfHour time, const LiveAircraft& aircraft, int k, ParkPosition& stand,
                      std::uint32_t number) {
    // Marks the k - 1 half hours before time, oldest first, and stops at the first one whose
    // option cannot be found. The time itself is then always marked. For example, k = 3 at slot 13
    // marks slots 11, 12 and 13.
    for (int back = k - 1; back >= 1; --back) {
        if (!gf_updateStandOption(stand, lf_halfHoursBefore(time, back), number,
                                  aircraft.callsign)) {
            break;
        }
    }
    gf_updateStandOption(stand, time, number, aircraft.callsign);
}

void lf_fillHalfHoursAcrossMidnight(DayHalfHour time, const LiveAircraft& aircraft, int k,
                                    std::uint32_t newNumber, ParkPosition& stand,
                                    std::uint32_t oldNumber) {
    // Half hours on today's weekday go to the new option with the callsign. Those on the day
    // before go to the old option with no callsign, which only sets their bit. Time itself is not
    // marked here, because each caller has already set it.
    const std::int32_t day = gf_weekdayOf(time);
    for (int back = k - 1; back >= 1; --back) {
        const DayHalfHour earlier = lf_halfHoursBefore(time, back);
        const bool newDay = gf_weekdayOf(earlier) == day;
        if (!gf_updateStandOption(stand, earlier, newDay ? newNumber : oldNumber,
                                  newDay ? std::string_view(aircraft.callsign)
                                         : std::string_view())) {
            return;
        }
    }
}
