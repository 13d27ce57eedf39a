#pragma once

// The fixed ids of the to-do side: the three default groups, the nodes of the
// to-do card's tree, and the filters of the CSV export (the same ids). Any id
// that begins with kGroupPrefix (compared case-sensitively) names a group.

namespace todoid {

constexpr char kGroupPrefix[] = "ID_GROUP_";

constexpr char kGroupDefault[] = "ID_GROUP_0_DEFAULT"; // "默认"
constexpr char kGroupLife[] = "ID_GROUP_1_LIFE";       // "生活"
constexpr char kGroupWork[] = "ID_GROUP_2_WORK";       // "工作"

constexpr char kRootGroup[] = "ID_ROOT_GROUP";       // root of the group nodes
constexpr char kRootCalendar[] = "ID_ROOT_CALENDAR"; // the calendar node
constexpr char kRootStatus[] = "ID_ROOT_STATUS";     // root of the status nodes

constexpr char kStatusAll[] = "ID_STATUS_ALL";         // every to-do not deleted
constexpr char kStatusNotDone[] = "ID_STATUS_NOTDONE"; // not done, not deleted
constexpr char kStatusDone[] = "ID_STATUS_DONE";       // done, not deleted
constexpr char kStatusDeleted[] = "ID_STATUS_DELETED"; // the recycle bin
constexpr char kStatusOutdate[] = "ID_STATUS_OUTDATE"; // overdue, not deleted

} // namespace todoid
