#pragma once

#include "model/song_node.h"

// Asks the processor to start fetching a node's texts, which the caller will read soon.
inline void prefetchTexts(const SongNode* node) { __builtin_prefetch(node->text); }

// Calls visit(node) for each node from `first` along `next`, while the texts of the node
// sixteen steps ahead are already on their way, and whatever else `fetchAhead(node)` asks for
// that node. A laid-out chain needs no help, but one that was relinked without room for a
// lay-out lies anywhere, and fetched only when needed, its texts would keep a large playlist's
// walk waiting for memory once more per song. `next` is read before the visit, so the visit may
// delete the node.
template <typename Node, typename Visit, typename FetchAhead>
void walkChain(Node* first, Visit visit, FetchAhead fetchAhead) {
  constexpr int kAhead = 16;
  const SongNode* ahead = first;
  for (int step = 0; step < kAhead && ahead != nullptr; ++step) {
    prefetchTexts(ahead);
    fetchAhead(ahead);
    ahead = ahead->next;
  }
  for (Node* node = first; node != nullptr;) {
    Node* const next = node->next;
    if (ahead != nullptr) {
      prefetchTexts(ahead);
      fetchAhead(ahead);
      ahead = ahead->next;
    }
    visit(node);
    node = next;
  }
}

template <typename Node, typename Visit>
void walkChain(Node* first, Visit visit) {
  walkChain(first, visit, [](const SongNode*) {});
}
