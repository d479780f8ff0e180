#pragma once
// The stand-in's connections and AI objects as the end-to-end checks read them, from either
// stand-in: the one in the test's process, or the stand-in program (the Windows one under Wine),
// which answers its "connections" and "objects" commands on stdout.
#include "support/simstub/records.h"

#include <string>
#include <vector>

namespace simstub {

class SimStub;

struct ObjectRecords {
    std::vector<ConnectionInfo> connections; // in id order
    std::vector<ObjectState> objects;        // the AI objects, existing and ended, in id order
    // The AI objects created through the connection, existing or ended, in id order.
    std::vector<ObjectState> createdBy(int conn) const;
};

ObjectRecords gf_objectRecords(const SimStub& stub);

// The program's lines for "connections" then "objects", other lines among them skipped. Read
// are a connection's id, endpoint, open flag and name, and an AI object's id, title, tail,
// owner, first position write and end (kind, connection, send id, stand-in time); an ended
// object's real time is left at zero. A line of either kind it cannot read throws
// std::runtime_error naming the line.
ObjectRecords gf_readObjectRecords(const std::vector<std::string>& lines);

} // namespace simstub
