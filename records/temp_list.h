// SPDX-License-Identifier: LGPL-2.1-or-later
// The list of temporary files and folders being written, shared by the two
// hosts' platform files: a fixed table of slots that a signal handler (or the
// Windows console's control handler) walks without taking a lock or
// allocating. Each slot holds a full name; its state says whether the name
// may be read. Not for use outside the platform layer.
#ifndef TRAMUTEX_RECORDS_TEMP_LIST_H_
#define TRAMUTEX_RECORDS_TEMP_LIST_H_

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace records::platform::temp_list {

constexpr std::size_t slots = 64;
constexpr std::size_t name_room = 4096;

enum : int { free_slot = 0, busy = 1, file_slot = 2, folder_slot = 3 };

struct slot {
  std::atomic<int> state{free_slot};
  char name[name_room];
};

inline slot table[slots];

// Puts a full name on the list. False when it is too long or the list is
// full; the name is then not removed at an interrupt.
inline bool add(std::string_view full, bool folder) {
  if (full.empty() || full.size() >= name_room) return false;
  for (slot& s : table) {
    int expected = free_slot;
    if (!s.state.compare_exchange_strong(expected, busy)) continue;
    std::memcpy(s.name, full.data(), full.size());
    s.name[full.size()] = '\0';
    s.state.store(folder ? folder_slot : file_slot);
    return true;
  }
  return false;
}

// Takes a full name off the list (every slot that holds it).
inline void drop(std::string_view full) {
  for (slot& s : table) {
    int st = s.state.load();
    if (st != file_slot && st != folder_slot) continue;
    if (std::string_view(s.name) != full) continue;
    if (s.state.compare_exchange_strong(st, busy)) s.state.store(free_slot);
  }
}

// Calls remove(name) for every file on the list, then rmdir(name) for every
// folder: what a handler does before the process ends. Only reads.
template <typename Remove, typename RemoveFolder>
void remove_all(Remove remove, RemoveFolder remove_folder) {
  for (slot& s : table)
    if (s.state.load() == file_slot) remove(s.name);
  for (slot& s : table)
    if (s.state.load() == folder_slot) remove_folder(s.name);
}

}  // namespace records::platform::temp_list

#endif  // TRAMUTEX_RECORDS_TEMP_LIST_H_
