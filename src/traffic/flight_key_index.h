#pragma once
// Flight key or object id -> position in a record vector. Open addressing with linear probing:
// a look-up reads one or two adjacent slots of one array instead of chasing list nodes over the
// heap, which with a thousand aircraft meant cache misses on every feed record and simulator
// answer. Kept at most half full; an erase shifts the entries after it back, so no slot is ever
// marked deleted.
#include "core/flight_key_hash.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ksb {

class FlightKeyIndex {
public:
    struct Entry {
        std::uint32_t first = 0; // the key
        bool used = false;
        std::size_t second = 0; // the position
    };

    // The key's entry; end() when the key is not held.
    const Entry* find(std::uint32_t key) const {
        if (size_ == 0) {
            return end();
        }
        const Entry& entry = slots_[probe(key)];
        return entry.used ? &entry : end();
    }
    const Entry* end() const { return nullptr; }
    bool contains(std::uint32_t key) const { return find(key) != end(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void clear() {
        slots_.clear();
        size_ = 0;
    }

    // Adds the key at the position unless the key is held already; true when added.
    bool emplace(std::uint32_t key, std::size_t position) {
        Entry& entry = slotFor(key);
        if (entry.used) {
            return false;
        }
        entry = Entry{key, true, position};
        ++size_;
        return true;
    }

    // The key's position, added as 0 when the key was not held.
    std::size_t& operator[](std::uint32_t key) {
        Entry& entry = slotFor(key);
        if (!entry.used) {
            entry = Entry{key, true, 0};
            ++size_;
        }
        return entry.second;
    }

    // 1 when the key was held, else 0.
    std::size_t erase(std::uint32_t key) {
        const Entry* found = find(key);
        if (found == end()) {
            return 0;
        }
        std::size_t hole = static_cast<std::size_t>(found - slots_.data());
        // Each later entry of the run moves into the hole unless its home lies cyclically in
        // (hole, at], where a search for it would then stop too early.
        for (std::size_t at = next(hole); slots_[at].used; at = next(at)) {
            const std::size_t wanted = home(slots_[at].first);
            const bool stays =
                hole < at ? (wanted > hole && wanted <= at) : (wanted > hole || wanted <= at);
            if (!stays) {
                slots_[hole] = slots_[at];
                hole = at;
            }
        }
        slots_[hole] = Entry{};
        --size_;
        return 1;
    }

private:
    static constexpr std::size_t kFirstSlots = 16;

    std::size_t home(std::uint32_t key) const { return FlightKeyHash{}(key) & (slots_.size() - 1); }
    std::size_t next(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }

    // The key's slot, else the free slot that ends its run; the slots are never full.
    std::size_t probe(std::uint32_t key) const {
        std::size_t i = home(key);
        while (slots_[i].used && slots_[i].first != key) {
            i = next(i);
        }
        return i;
    }

    // The key's slot, or the free slot where it goes, with room made for one more key.
    Entry& slotFor(std::uint32_t key) {
        if ((size_ + 1) * 2 > slots_.size()) {
            grow();
        }
        return slots_[probe(key)];
    }

    void grow() {
        std::vector<Entry> old(slots_.empty() ? kFirstSlots : slots_.size() * 2);
        old.swap(slots_);
        for (const Entry& entry : old) {
            if (entry.used) {
                slots_[probe(entry.first)] = entry;
            }
        }
    }

    std::vector<Entry> slots_; // a power of two in size, or empty
    std::size_t size_ = 0;
};

} // namespace ksb
